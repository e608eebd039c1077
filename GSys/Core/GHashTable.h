// A string-keyed table with separate chaining. Keys compare byte for byte;
// callers that want names without case lower-case them first.
#pragma once

#include "GSys/Core/GMem.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class GHashTable {
public:
    using Value = std::uintptr_t;  // an object address or a number
    // The chain of a key among `buckets` chains, below `buckets`.
    using Hash = std::uint32_t (*)(std::string_view key, int buckets);

    explicit GHashTable(int buckets = 1, Hash hash = &Spread) : hash_(hash) { Init(buckets); }
    ~GHashTable() { Clear(); }
    GHashTable(const GHashTable&) = delete;
    GHashTable& operator=(const GHashTable&) = delete;

    // Empties the table and gives it `buckets` chains (at least one).
    void Init(int buckets);
    // False, and nothing changes, when the key is already there.
    bool Insert(std::string_view key, Value value);
    // 0 when the key is absent (a stored 0 looks the same).
    Value Find(std::string_view key) const;
    bool Remove(std::string_view key);
    void Clear();

    // The game's own chain of a key: the sum of each byte taken as signed,
    // modulo the bucket count with the byte's sign, reduced unsigned. Keys
    // that differ in a few letters, such as paths in one folder, crowd into
    // a few chains by it.
    static std::uint32_t Bucket(std::string_view key, int buckets);
    // A chain from every bit of every byte (the standard library's string
    // hash): the tables' default.
    static std::uint32_t Spread(std::string_view key, int buckets);

private:
    // One block: the node, then its key's bytes, so that a lookup reads
    // one block per node of its chain.
    struct Node {
        Node* next;
        Value value;
        std::size_t size;
        std::string_view Key() const { return {reinterpret_cast<const char*>(this + 1), size}; }
    };

    Node** Link(std::string_view key) { return &heads_[hash_(key, static_cast<int>(heads_.size()))]; }
    const Node* Head(std::string_view key) const { return heads_[hash_(key, static_cast<int>(heads_.size()))]; }

    Hash hash_;
    GVector<Node*> heads_;
};
