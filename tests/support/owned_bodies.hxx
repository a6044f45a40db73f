// Bodies a test makes, owned until the end of the test: a failing assertion leaves the test at
// once, and the holder still deletes what it kept, so no body leaks into later tests.
#pragma once

#include <vector>

#include "solcore/entity.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

class owned_bodies {
public:
    owned_bodies() = default;
    owned_bodies(const owned_bodies&) = delete;
    owned_bodies& operator=(const owned_bodies&) = delete;
    ~owned_bodies() { clear(); }

    // Keeps the body (null is ignored) and returns it.
    BODY* keep(BODY* body) {
        if (body != nullptr) bodies_.push_back(body);
        return body;
    }
    // Deletes every kept body still alive (one an operation has lost is skipped) and frees the
    // lost entities.
    void clear() {
        for (BODY* body : bodies_)
            if (!body->is_lost()) delete_body(body);
        bodies_.clear();
        flush_lost_entities();
    }
    const std::vector<BODY*>& bodies() const { return bodies_; }

private:
    std::vector<BODY*> bodies_;
};

// One body made by the test and deleted at its end.
struct owned_body {
    BODY* body = nullptr;
    owned_body() = default;
    owned_body(const owned_body&) = delete;
    owned_body& operator=(const owned_body&) = delete;
    ~owned_body() {
        if (body != nullptr && !body->is_lost()) delete_body(body);
        flush_lost_entities();
    }
};
