// The mesh engine's small containers: a growable pointer array, a growable record array over a
// pooled buffer, a circular list, a chained hash table, a keyed min-heap and a counter array.
// No container owns what its pointers point to; each frees only its own cells and buffers.
#pragma once

#include "meshor/export.hxx"

#include <cstddef>
#include <memory>
#include <vector>

// How an item joins a list or array: 0 at the end, 1 at the front, 2 at the front unless present.
enum YF_ADD_MODE { YF_ADD_END = 0, YF_ADD_FRONT = 1, YF_ADD_UNIQUE = 2 };

class YF_PTR_ARRAY {
public:
    YF_PTR_ARRAY() : YF_PTR_ARRAY(1000) {}
    explicit YF_PTR_ARRAY(int initial_capacity);
    YF_PTR_ARRAY(const YF_PTR_ARRAY&) = delete;
    YF_PTR_ARRAY& operator=(const YF_PTR_ARRAY&) = delete;
    virtual ~YF_PTR_ARRAY();

    void clear() { count_ = 0; }
    // Appends p (modes 0 and 1 alike); mode 2 leaves an array that already holds p unchanged.
    void add(void* p, YF_ADD_MODE mode = YF_ADD_END);
    int search(void* p);
    int found(void* p) const;
    int read(int i, void*& p) const;
    // Puts p in entry i; 0 (and nothing changed) outside [0, count).
    int replace(int i, void* p);
    void reset_traversal() { traversal_ = 0; }
    int read_traversal(void*& p);
    int count() const { return count_; }
    int capacity() const { return capacity_; }
    int choose_and_remove(void*& p);
    void sort(int (*compare)(const void*, const void*));

protected:
    void expand(int n);

private:
    int growth_;
    int capacity_;
    int count_ = 0;
    int traversal_ = 0;
    void** items_;
};

// Record buffers come from a library-wide pool of size classes (see docs/faceting.md).
void* yf_sarr_get_buffer(std::size_t bytes);
void yf_sarr_release_buffer(void* buffer);
// Blocks waiting on the free list of pool class 1..4; 0 for any other class.
int yf_sarr_free_count(int size_class);
// Frees every pooled block; called when the faceter terminates.
void yf_sarr_free_storage();

class YF_STRUCT_ARRAY {
public:
    YF_STRUCT_ARRAY(int record_bytes, int growth_increment);
    YF_STRUCT_ARRAY(const YF_STRUCT_ARRAY&) = delete;
    YF_STRUCT_ARRAY& operator=(const YF_STRUCT_ARRAY&) = delete;
    ~YF_STRUCT_ARRAY();

    void clear() { count_ = 0; }
    int add_members(int k);
    void* add_member();
    void* get_member_pointer(int i) const;
    void* get_last_member_pointer() const;
    int get_last_member_index() const { return count_ - 1; }
    void delete_last_member() {
        if (count_ > 0) --count_;
    }
    int count() const { return count_; }
    int capacity() const { return capacity_; }
    int record_bytes() const { return words_ * 4; }
    void sort(int (*compare)(const void*, const void*));
    void apply(void (*fn)(void* record, void* data), void* data);

private:
    void expand(int n);

    int words_;
    int growth_;
    int capacity_;
    int count_ = 0;
    char* buffer_;
};

struct YF_LIST_CELL {
    YF_LIST_CELL() = default;
    explicit YF_LIST_CELL(void* p) : next(this), item(p) {}
    YF_LIST_CELL(YF_LIST_CELL* successor, void* p) : next(successor), item(p) {}
    YF_LIST_CELL* next = nullptr;
    void* item = nullptr;
};

// A circular singly linked list: the last cell's successor is the first cell.
class YF_LIST_HEADER {
public:
    YF_LIST_HEADER() = default;
    YF_LIST_HEADER(const YF_LIST_HEADER&) = delete;
    YF_LIST_HEADER& operator=(const YF_LIST_HEADER&) = delete;
    virtual ~YF_LIST_HEADER() { clear(); }

    void clear();
    void add(void* p, YF_ADD_MODE mode = YF_ADD_END);
    int search(void* p);
    void reset_traversal() { cursor_ = last_; }
    int read_traversal(void*& p);
    int count() const;
    static void swap_successors(YF_LIST_CELL* a, YF_LIST_CELL* b);

private:
    YF_LIST_CELL* last_ = nullptr;
    YF_LIST_CELL* cursor_ = nullptr;
};

// A chained hash table; subclasses replace hash and compare (and free_member to own members).
class YF_IHASH_HEADER {
public:
    YF_IHASH_HEADER() : YF_IHASH_HEADER(101, 2) {}
    YF_IHASH_HEADER(unsigned bucket_count, unsigned hash_parameter);
    // A copy shares the buckets of the table it was copied from; the last holder frees them.
    YF_IHASH_HEADER(const YF_IHASH_HEADER&) = default;
    YF_IHASH_HEADER& operator=(const YF_IHASH_HEADER&) = delete;
    virtual ~YF_IHASH_HEADER();

    virtual unsigned long hash(const void* key, unsigned parameter);
    virtual int compare(const void* key, const void* member);
    virtual void free_member(void* member);
    virtual int search(const void* key, void*& out);
    virtual void add(void* member);
    virtual void reset_traversal();
    virtual int read_traversal(void*& out);

    int get_bucket(unsigned i, YF_LIST_CELL*& first) const;
    int count() const;
    unsigned bucket_count() const { return bucket_count_; }

protected:
    // Frees every cell, calling free_member on its member, unless a copy still shares the
    // buckets. The destructor calls it; a subclass that replaces free_member calls it in its
    // own destructor, since a base destructor reaches only the base free_member.
    void free_chains();

private:
    unsigned bucket_count_;
    unsigned parameter_;
    std::shared_ptr<std::vector<YF_LIST_CELL*>> buckets_;
    int traversal_bucket_ = -1;
    YF_LIST_CELL* traversal_cell_ = nullptr;
};

// A min-heap of (key, datum) records; ties keep a record where it is.
class YF_HEAP_ARRAY {
public:
    YF_HEAP_ARRAY() : records_(16, 4000) {}
    void add(double key, void* datum);
    int remove_min(double& key, void*& datum);
    int count() const { return records_.count(); }

private:
    YF_STRUCT_ARRAY records_;
};

class YF_COUNTER_ARRAY {
public:
    YF_COUNTER_ARRAY(char* name, int n);
    YF_COUNTER_ARRAY(const YF_COUNTER_ARRAY&) = delete;
    YF_COUNTER_ARRAY& operator=(const YF_COUNTER_ARRAY&) = delete;
    ~YF_COUNTER_ARRAY();
    void increment(int i);
    int counter(int i) const { return i >= 0 && i < n_ ? counters_[i] : 0; }
    int overflow() const { return overflow_; }
    int size() const { return n_; }
    const char* name() const { return name_; }

private:
    int* counters_;
    int overflow_ = 0;
    int n_;
    char* name_;
};

// The timer report level; at 2, report(double) resets a timer and its parent.
extern int yf_timer_report_level;

// A stage timer. No clock is read: it accumulates only what add_active_time adds.
class YF_TIMER {
public:
    YF_TIMER(char* name, int mode);
    YF_TIMER(YF_TIMER* parent, int mode);
    YF_TIMER(const YF_TIMER&) = delete;
    YF_TIMER& operator=(const YF_TIMER&) = delete;
    ~YF_TIMER() { report(); }
    void reset();
    void report() { update_active_time(); }
    void report(double* out);
    void report(double level_hint);
    void add_active_time(double t) { accumulated_ += t; }
    double active_time() const { return accumulated_; }
    int mode() const { return mode_; }
    const char* name() const { return name_; }

private:
    void set_base_time() {}
    void update_active_time() {}

    char* name_ = nullptr;
    YF_TIMER* parent_ = nullptr;
    double accumulated_ = 0.0;
    int mode_;
};
