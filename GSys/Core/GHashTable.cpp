#include "GSys/Core/GHashTable.h"

#include "GSys/Core/GMem.h"

#include <cstring>
#include <functional>
#include <new>

void GHashTable::Init(int buckets)
{
    Clear();
    heads_.assign(static_cast<std::size_t>(buckets > 0 ? buckets : 1), nullptr);
}

std::uint32_t GHashTable::Bucket(std::string_view key, int buckets)
{
    std::uint32_t sum = 0;
    // A byte's remainder is the byte itself when the count exceeds every
    // byte's size, as in every table but the smallest: no division per byte.
    if (buckets > 128) {
        for (char c : key)
            sum += static_cast<std::uint32_t>(static_cast<signed char>(c));
    } else {
        for (char c : key)
            sum += static_cast<std::uint32_t>(static_cast<signed char>(c) % buckets);
    }
    return sum % static_cast<std::uint32_t>(buckets);
}

std::uint32_t GHashTable::Spread(std::string_view key, int buckets)
{
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(key) % static_cast<std::size_t>(buckets));
}

bool GHashTable::Insert(std::string_view key, Value value)
{
    Node** link = Link(key);
    for (; *link; link = &(*link)->next)
        if ((*link)->Key() == key)
            return false;
    void* block = G_ALLOC(sizeof(Node) + key.size());
    if (!block)
        return false;
    auto* node = new (block) Node{nullptr, value, key.size()};
    if (!key.empty())
        std::memcpy(node + 1, key.data(), key.size());
    *link = node;
    return true;
}

GHashTable::Value GHashTable::Find(std::string_view key) const
{
    for (const Node* node = Head(key); node; node = node->next)
        if (node->Key() == key)
            return node->value;
    return 0;
}

bool GHashTable::Remove(std::string_view key)
{
    Node** link = Link(key);
    for (; *link; link = &(*link)->next) {
        if ((*link)->Key() == key) {
            Node* gone = *link;
            *link = gone->next;
            GMem_Free(gone);
            return true;
        }
    }
    return false;
}

void GHashTable::Clear()
{
    for (Node*& head : heads_) {
        while (head) {
            Node* next = head->next;
            GMem_Free(head);
            head = next;
        }
    }
}
