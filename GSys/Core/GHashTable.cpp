#include "GSys/Core/GHashTable.h"

#include "GSys/Core/GMem.h"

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
    std::uint32_t hash = 2166136261u;
    for (char c : key)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash % static_cast<std::uint32_t>(buckets);
}

bool GHashTable::Insert(std::string_view key, Value value)
{
    Node** link = Link(key);
    for (; *link; link = &(*link)->next)
        if ((*link)->key == key)
            return false;
    *link = G_NEW(Node, GString(key), value, nullptr);
    return *link != nullptr;
}

GHashTable::Value GHashTable::Find(std::string_view key) const
{
    for (const Node* node = Head(key); node; node = node->next)
        if (node->key == key)
            return node->value;
    return 0;
}

bool GHashTable::Remove(std::string_view key)
{
    Node** link = Link(key);
    for (; *link; link = &(*link)->next) {
        if ((*link)->key == key) {
            Node* gone = *link;
            *link = gone->next;
            GMem_Delete(gone);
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
            GMem_Delete(head);
            head = next;
        }
    }
}
