// Containers of the mesh engine: growth, order, traversal, the buffer pool and the heap.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "meshor.hxx"
#include "mesh_engine/containers.hxx"

namespace {
// Exercises the containers one by one: pointer and record arrays, the buffer pool, a ring list, a
// chained hash table, a heap, counters and timers. Many tests store made-up addresses of 16, 32,
// 48 and so on, which differ, are not null, rise with the index and are never dereferenced.
// Traversal state lives inside the container, so a search or a unique add can move the next read,
// and a full pass needs a reset first. The pool and the timers' report level are global, so tests
// that use them clean up after themselves.
void* item(int i) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(16 * (i + 1))); }

// Resets first because a traversal goes on from wherever the last read or search left it.
// Afterwards the list's traversal stands at its end.
std::vector<void*> list_order(YF_LIST_HEADER& list) {
    std::vector<void*> out;
    void* p = nullptr;
    list.reset_traversal();
    while (list.read_traversal(p)) out.push_back(p);
    return out;
}
}  // namespace

TEST(MeshPtrArrayTest, GrowsByIncrementOfAtLeastSixteen) {
    YF_PTR_ARRAY array(5);
    // The requested increment of 5 is raised to 16, so the array starts with room for 16 items and
    // grows to 32 when the 17th arrives.
    EXPECT_EQ(array.capacity(), 16);
    for (int i = 0; i < 16; ++i) array.add(item(i));
    EXPECT_EQ(array.capacity(), 16);
    array.add(item(16));
    EXPECT_EQ(array.capacity(), 32);
    EXPECT_EQ(array.count(), 17);
    for (int i = 0; i < 17; ++i) {
        void* p = nullptr;
        ASSERT_TRUE(array.read(i, p));
        EXPECT_EQ(p, item(i));
    }
    // Set to a real item first, so that the null afterwards shows that a failed read clears the
    // output.
    void* p = item(0);
    EXPECT_FALSE(array.read(17, p));
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(YF_PTR_ARRAY().capacity(), 1000);
}

TEST(MeshPtrArrayTest, UniqueAddKeepsCountAndMovesTraversalToHit) {
    YF_PTR_ARRAY array(4);
    for (int i = 0; i < 4; ++i) array.add(item(i), YF_ADD_FRONT);  // mode 1 appends too
    // Item 2 is already there, so nothing is added. The traversal moves to it instead: the next
    // read returns item 2 itself, then item 3, then the end.
    array.add(item(2), YF_ADD_UNIQUE);
    EXPECT_EQ(array.count(), 4);
    void* p = nullptr;
    ASSERT_TRUE(array.read_traversal(p));
    EXPECT_EQ(p, item(2));
    ASSERT_TRUE(array.read_traversal(p));
    EXPECT_EQ(p, item(3));
    EXPECT_FALSE(array.read_traversal(p));
    EXPECT_EQ(p, nullptr);
    EXPECT_TRUE(array.found(item(0)));
    EXPECT_FALSE(array.found(item(9)));
    // Takes the last item of the array, here item 3. On an empty array the call returns false and
    // sets the output to null.
    ASSERT_TRUE(array.choose_and_remove(p));
    EXPECT_EQ(p, item(3));
    EXPECT_EQ(array.count(), 3);
    array.clear();
    EXPECT_FALSE(array.choose_and_remove(p));
    EXPECT_EQ(p, nullptr);
}

TEST(MeshPtrArrayTest, SortReceivesItemAddresses) {
    YF_PTR_ARRAY array(16);
    for (int i : {3, 0, 2, 1}) array.add(item(i));
    // As with qsort, the comparator gets the addresses of the slots and not the items, so it needs
    // one more dereference. Comparing instead of subtracting avoids squeezing an address
    // difference into an int.
    array.sort([](const void* a, const void* b) {
        auto x = reinterpret_cast<std::uintptr_t>(*static_cast<void* const*>(a));
        auto y = reinterpret_cast<std::uintptr_t>(*static_cast<void* const*>(b));
        return x < y ? -1 : (x > y ? 1 : 0);
    });
    for (int i = 0; i < 4; ++i) {
        void* p = nullptr;
        array.read(i, p);
        EXPECT_EQ(p, item(i));
    }
}

TEST(MeshStructArrayTest, RecordSizesRoundToEvenWords) {
    // Sizes round up to a multiple of 8 bytes, that is two 4-byte words: 12 becomes 16 and 17
    // becomes 24, while 8 and 16 stay. The increment of 4 is raised to 16, as in the pointer
    // array.
    const int cases[][2] = {{12, 16}, {36, 40}, {1, 8}, {8, 8}, {16, 16}, {17, 24}};
    for (const auto& c : cases) {
        YF_STRUCT_ARRAY array(c[0], 4);
        EXPECT_EQ(array.record_bytes(), c[1]) << c[0];
        EXPECT_EQ(array.capacity(), 16);
    }
}

TEST(MeshStructArrayTest, GrowthKeepsRecordsAndIndices) {
    YF_STRUCT_ARRAY array(12, 16);
    EXPECT_EQ(array.get_last_member_pointer(), nullptr);
    for (int i = 0; i < 40; ++i) {
        int* record = static_cast<int*>(array.add_member());
        record[0] = i;
        // Index 2 is the last int of a 12-byte record, so growth has to carry over the whole
        // record and not just its beginning.
        record[2] = -i;
    }
    EXPECT_EQ(array.count(), 40);
    // Growth goes in steps of 16, through 16 and 32 to 48 for 40 records.
    EXPECT_EQ(array.capacity(), 48);
    for (int i = 0; i < 40; ++i) {
        int* record = static_cast<int*>(array.get_member_pointer(i));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record[0], i);
        EXPECT_EQ(record[2], -i);
    }
    EXPECT_EQ(array.get_member_pointer(40), nullptr);
    EXPECT_EQ(array.get_member_pointer(-1), nullptr);
    // Returns the index of the first new record. One more step from 48 would give 64, too few for
    // 140 records, so the capacity becomes exactly the number needed.
    EXPECT_EQ(array.add_members(100), 40);
    EXPECT_EQ(array.count(), 140);
    EXPECT_EQ(array.capacity(), 140);
    array.delete_last_member();
    EXPECT_EQ(array.get_last_member_index(), 138);
    array.clear();
    // Deleting from an empty array does nothing; the count must not fall below zero.
    array.delete_last_member();
    EXPECT_EQ(array.count(), 0);
}

TEST(MeshStructArrayTest, SortAndApplyUseRecordStride) {
    YF_STRUCT_ARRAY array(sizeof(double) * 2, 16);
    for (double key : {4.0, -1.0, 2.5}) {
        double* record = static_cast<double*>(array.add_member());
        record[0] = key;
        // Ties the second field to the key, so the result shows whether sorting moved whole
        // 16-byte records or just their keys.
        record[1] = key * 10;
    }
    // Unlike in the pointer array, the comparator gets the address of the record itself, so one
    // dereference reaches the key.
    array.sort([](const void* a, const void* b) {
        double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    });
    std::vector<double> seen;
    // A lambda without captures can serve as a plain function pointer, so the output vector
    // travels through the data argument.
    array.apply([](void* record, void* data) {
        auto* out = static_cast<std::vector<double>*>(data);
        out->push_back(static_cast<double*>(record)[1]);
    }, &seen);
    EXPECT_EQ(seen, (std::vector<double>{-10.0, 25.0, 40.0}));
}

TEST(MeshBufferPoolTest, SizeClassesRecycleAndLargeRequestsBypass) {
    // The pool outlives a single test, so blocks left by others are dropped first; the counts
    // below start from zero.
    yf_sarr_free_storage();
    void* small = yf_sarr_get_buffer(100);
    std::memset(small, 0xAB, 32768);  // a class 1 block holds a full 32768 bytes
    yf_sarr_release_buffer(small);
    EXPECT_EQ(yf_sarr_free_count(1), 1);
    void* edge = yf_sarr_get_buffer(32767);
    EXPECT_EQ(edge, small);  // the same class: taken back from the free list
    EXPECT_EQ(yf_sarr_free_count(1), 0);
    // The limit itself belongs to the next class: 32767 bytes still fit class 1, 32768 go to class
    // 2.
    void* second = yf_sarr_get_buffer(32768);
    yf_sarr_release_buffer(second);
    EXPECT_EQ(yf_sarr_free_count(2), 1);
    EXPECT_EQ(yf_sarr_free_count(1), 0);
    void* large = yf_sarr_get_buffer(300000);
    std::memset(large, 0, 300000);
    yf_sarr_release_buffer(large);
    // The large buffer joins no free list when released. Class 2 still holds the block of the
    // second request, and class 1 is empty because edge is in use.
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(yf_sarr_free_count(c), c == 2 ? 1 : 0) << c;
    // This is the same block as small, taken out again, so it has to be released again under its
    // new name.
    yf_sarr_release_buffer(edge);
    yf_sarr_free_storage();
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(yf_sarr_free_count(c), 0);
}

TEST(MeshListTest, AddModesGiveTraversalOrder) {
    struct Case {
        YF_ADD_MODE mode;
        std::vector<int> order;
    };
    // A unique add puts a new item at the front, which is why its order equals that of the front
    // mode.
    const Case cases[] = {{YF_ADD_END, {0, 1, 2}},
                          {YF_ADD_FRONT, {2, 1, 0}},
                          {YF_ADD_UNIQUE, {2, 1, 0}}};
    for (const Case& c : cases) {
        YF_LIST_HEADER list;
        for (int i = 0; i < 3; ++i) list.add(item(i), c.mode);
        // Item 1 is present in all three cases, so neither the count nor the order changes.
        list.add(item(1), YF_ADD_UNIQUE);
        EXPECT_EQ(list.count(), 3);
        std::vector<void*> expected;
        for (int i : c.order) expected.push_back(item(i));
        EXPECT_EQ(list_order(list), expected);
    }
}

TEST(MeshListTest, SearchPositionsTraversalAtHitAndClearEmpties) {
    YF_LIST_HEADER list;
    void* p = item(7);
    EXPECT_FALSE(list.read_traversal(p));
    EXPECT_EQ(p, nullptr);
    for (int i = 0; i < 4; ++i) list.add(item(i));
    // A hit leaves the traversal on the found cell, so the next read returns item 2 itself and not
    // its successor.
    ASSERT_TRUE(list.search(item(2)));
    ASSERT_TRUE(list.read_traversal(p));
    EXPECT_EQ(p, item(2));
    ASSERT_TRUE(list.read_traversal(p));
    EXPECT_EQ(p, item(3));
    EXPECT_FALSE(list.read_traversal(p));
    EXPECT_FALSE(list.search(item(9)));
    list.clear();
    EXPECT_EQ(list.count(), 0);
    list.reset_traversal();
    p = item(1);
    EXPECT_FALSE(list.read_traversal(p));
    EXPECT_EQ(p, nullptr);
}

TEST(MeshListTest, SwapSuccessorsLinksAndUnlinks) {
    YF_LIST_CELL a(item(0)), b(item(1));
    // Exchanging the successors of two cells joins their rings when they are separate and splits
    // the ring when they share one, so a second call undoes the first. A null second cell leaves
    // the first unchanged.
    YF_LIST_HEADER::swap_successors(&a, &b);  // a -> b -> a
    EXPECT_EQ(a.next, &b);
    EXPECT_EQ(b.next, &a);
    YF_LIST_HEADER::swap_successors(&a, &b);  // back to two one-cell rings
    EXPECT_EQ(a.next, &a);
    EXPECT_EQ(b.next, &b);
    YF_LIST_HEADER::swap_successors(&a, nullptr);
    EXPECT_EQ(a.next, &a);
}

namespace {
// A table keyed by an int's value, counting the members it frees.
struct int_table : YF_IHASH_HEADER {
    // Asks for 7 buckets; the 3 is handed to hash as its parameter. The table keeps the counter's
    // address, so the counter must outlive it.
    explicit int_table(int* freed) : YF_IHASH_HEADER(7, 3), freed_(freed) {}
    // The chains are freed here and not left to the base destructor: by then virtual calls no
    // longer reach this class, and the override of free_member would not run.
    ~int_table() override { free_chains(); }
    unsigned long hash(const void* key, unsigned parameter) override {
        last_parameter = parameter;
        return static_cast<unsigned long>(*static_cast<const int*>(key));
    }
    // Returns 0 for equal values. Comparing by value lets a search use a key object other than the
    // stored member.
    int compare(const void* key, const void* member) override {
        return *static_cast<const int*>(key) == *static_cast<const int*>(member) ? 0 : 1;
    }
    // The members are elements of a local array, so they are counted and not deleted.
    void free_member(void*) override { ++*freed_; }
    int* freed_;
    unsigned last_parameter = 0;
};
}  // namespace

TEST(MeshHashTest, SearchByValueTraverseBucketsNewestFirstFreeMembers) {
    int freed = 0;
    int values[] = {1, 8, 3, 15};  // 1, 8 and 15 share bucket 1 of 7
    {
        int_table table(&freed);
        // The reference matters because the table stores addresses; a copy would leave it pointing
        // at the loop variable.
        for (int& v : values) table.add(&v);
        EXPECT_EQ(table.count(), 4);
        EXPECT_EQ(table.last_parameter, 3u);
        int key = 8;
        void* out = nullptr;
        ASSERT_TRUE(table.search(&key, out));
        // The stored member comes back, not the address of the key that was searched for.
        EXPECT_EQ(out, &values[1]);
        key = 2;
        EXPECT_FALSE(table.search(&key, out));
        std::vector<int> order;
        table.reset_traversal();
        while (table.read_traversal(out)) order.push_back(*static_cast<int*>(out));
        // Buckets are visited in index order: bucket 1 gives 15, 8 and 1, the newest first, then
        // bucket 3 gives 3.
        EXPECT_EQ(order, (std::vector<int>{15, 8, 1, 3}));
        EXPECT_FALSE(table.read_traversal(out));
        EXPECT_EQ(out, nullptr);
        YF_LIST_CELL* first = nullptr;
        EXPECT_TRUE(table.get_bucket(3, first));
        ASSERT_NE(first, nullptr);
        // A bucket's chain ends in null, unlike the rings of the list.
        EXPECT_EQ(first->next, nullptr);
        EXPECT_FALSE(table.get_bucket(7, first));
        EXPECT_EQ(first, nullptr);
    }
    // Checked after the inner block because the members are freed when the table is destroyed.
    EXPECT_EQ(freed, 4);
}

TEST(MeshHashTest, DefaultTableByAddressAndSharedCopy) {
    YF_IHASH_HEADER table;
    EXPECT_EQ(table.bucket_count(), 101u);
    int a = 0, b = 0;
    table.add(&a);
    // Without overrides, keys are ordered by address. The address just past a may be formed and
    // compared, though not dereferenced.
    EXPECT_LT(table.compare(&a, &a + 1), 0);
    EXPECT_GT(table.compare(&a + 1, &a), 0);
    {
        // Lives in an inner block so that it is destroyed before the original is searched again.
        YF_IHASH_HEADER copy(table);
        copy.add(&b);  // shared buckets: the original sees it too
        EXPECT_EQ(table.count(), 2);
    }
    void* out = nullptr;
    EXPECT_TRUE(table.search(&b, out));  // the copy's end freed nothing shared
    EXPECT_EQ(out, &b);
}

TEST(MeshHeapTest, RemovesInKeyOrderThenReportsEmpty) {
    YF_HEAP_ARRAY heap;
    // Left uninitialised because just the addresses are used.
    int data[7];
    const double keys[] = {3, 1, 2, 7, 0.5, 2, 9};
    for (int i = 0; i < 7; ++i) heap.add(keys[i], &data[i]);
    std::vector<double> out;
    double key = 0;
    void* datum = nullptr;
    while (heap.remove_min(key, datum)) {
        out.push_back(key);
        ptrdiff_t index = static_cast<int*>(datum) - data;
        // The pointer difference gives back the insertion index, so this checks that each key
        // leaves with its own datum. For the two keys of 2 either order passes.
        EXPECT_EQ(keys[index], key);
    }
    EXPECT_EQ(out, (std::vector<double>{0.5, 1, 2, 2, 3, 7, 9}));
    EXPECT_EQ(datum, nullptr);
    YF_HEAP_ARRAY small;
    // The data are null here, so success has to be read from the return value and not from the
    // datum.
    for (double k : {3.0, 1.0, 2.0}) small.add(k, nullptr);
    for (double expected : {1.0, 2.0, 3.0}) {
        ASSERT_TRUE(small.remove_min(key, datum));
        EXPECT_EQ(key, expected);
    }
    EXPECT_FALSE(small.remove_min(key, datum));
}

TEST(MeshCounterArrayTest, OutOfRangeRaisesOnlyOverflow) {
    char name[] = "splits";
    YF_COUNTER_ARRAY counters(name, 3);
    // With three counters the valid indices are 0 to 2: index 1 is counted twice and 0 once, while
    // -1, 3 and 100 go to the overflow count.
    for (int i : {-1, 3, 1, 1, 0, 100}) counters.increment(i);
    EXPECT_EQ(counters.counter(0), 1);
    EXPECT_EQ(counters.counter(1), 2);
    EXPECT_EQ(counters.counter(2), 0);
    EXPECT_EQ(counters.overflow(), 3);
    // Compares pointers and not text: the counters hold on to the caller's string instead of a
    // copy, so it must outlive them.
    EXPECT_EQ(counters.name(), name);
}

TEST(MeshTimerTest, AccumulatesAddedTimeAndResetsAtLevelTwo) {
    char name[] = "stage";
    YF_TIMER stage(name, 1);
    YF_TIMER scoped(&stage, 0);
    stage.add_active_time(2.5);
    scoped.add_active_time(1.0);
    double out = 0;
    stage.report(&out);
    // The 1.0 added to the scoped timer has not been passed on to the stage it was built on.
    EXPECT_EQ(out, 2.5);
    scoped.report(0.0);  // level 0: nothing is reset
    EXPECT_EQ(scoped.active_time(), 1.0);
    // At level 2 a report on the scoped timer resets both it and its stage. The level is global,
    // so it goes back to 0 right after the call.
    yf_timer_report_level = 2;
    scoped.report(0.0);
    yf_timer_report_level = 0;
    EXPECT_EQ(scoped.active_time(), 0.0);
    EXPECT_EQ(stage.active_time(), 0.0);
}

TEST(MeshHeapTest, EqualKeysStayWhereTheyAre) {
    // Strict comparisons: an equal key never moves past another, so the last record moved to
    // the root leaves before its equal left child.
    YF_HEAP_ARRAY heap;
    int a = 0, b = 0, c = 0;
    heap.add(1.0, &a);
    heap.add(1.0, &b);
    heap.add(1.0, &c);
    std::vector<void*> order;
    double key = 0;
    void* datum = nullptr;
    while (heap.remove_min(key, datum)) order.push_back(datum);
    // After a leaves, c is moved to the root and stays above the equal b, so c leaves before b
    // although it was added later.
    EXPECT_EQ(order, (std::vector<void*>{&a, &c, &b}));
}

// Pool blocks carry a pointer-sized free-list link ahead of the buffer; buffers stay aligned
// for any record on 64-bit systems, and a recycled block keeps its alignment.
TEST(MeshBufferPoolTest, BuffersAreAlignedForRecords) {
    // The sizes cover a class 1 block, a larger block and a request big enough to bypass the size
    // classes.
    for (std::size_t bytes : {std::size_t{8}, std::size_t{40000}, std::size_t{300000}}) {
        void* a = yf_sarr_get_buffer(bytes);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 16, 0u) << bytes;
        yf_sarr_release_buffer(a);
        // For the pooled sizes this request can take back the block just released, which tests the
        // alignment of a recycled block.
        void* b = yf_sarr_get_buffer(bytes);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 16, 0u) << bytes;
        yf_sarr_release_buffer(b);
    }
    yf_sarr_free_storage();
}
