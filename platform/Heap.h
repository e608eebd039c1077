// Blocks that our code owns, with the place that made them. The engine puts
// its memory tracker in with Heap_Use when it is linked; before that, and
// in programs without the engine, blocks come from the C heap. Every
// allocator and deleter keeps the heap it was made with, so a block always
// goes back to the heap that gave it, whatever was installed in between.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// Where a block was asked for. Made by default as an argument, it names the
// line that made the call (the compilers' builtins, which also serve where
// the library has no std::source_location yet).
struct HeapOwner {
    const char* file;
    int line;
    const char* function;

    explicit constexpr HeapOwner(const char* file = __builtin_FILE(), int line = __builtin_LINE(),
                        const char* function = __builtin_FUNCTION()) noexcept
        : file(file), line(line), function(function)
    {
    }
};

struct Heap {
    // Null when the heap is exhausted.
    void* (*allocate)(std::size_t size, const HeapOwner& owner);
    void (*release)(void* block);

    bool operator==(const Heap&) const = default;
};

inline void* Heap_CAllocate(std::size_t size, const HeapOwner&)
{
    return std::malloc(size ? size : 1);
}

// Set once, while the program starts; read whenever a container is made.
inline Heap g_currentHeap{Heap_CAllocate, std::free};

inline void Heap_Use(const Heap& heap)
{
    g_currentHeap = heap;
}

inline const Heap& Heap_Current()
{
    return g_currentHeap;
}

template <typename T>
class HeapAllocator {
public:
    using value_type = T;
    // Containers that trade blocks must share a heap; they take it with them.
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    explicit HeapAllocator(const HeapOwner& owner, const Heap& heap = Heap_Current()) noexcept
        : owner_(owner), heap_(heap)
    {
    }
    template <typename U>
    HeapAllocator(const HeapAllocator<U>& other) noexcept : owner_(other.Owner()), heap_(other.UsedHeap())
    {
    }

    T* allocate(std::size_t count)
    {
        void* block = heap_.allocate(count * sizeof(T), owner_);
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { heap_.release(block); }

    const HeapOwner& Owner() const noexcept { return owner_; }
    const Heap& UsedHeap() const noexcept { return heap_; }

    template <typename U>
    bool operator==(const HeapAllocator<U>& other) const noexcept
    {
        return heap_ == other.UsedHeap();
    }

private:
    HeapOwner owner_;
    Heap heap_;
};

// A std::vector whose blocks belong to the line that made it (or copied it).
template <typename T>
class HeapVector : public std::vector<T, HeapAllocator<T>> {
    using Base = std::vector<T, HeapAllocator<T>>;
    using Owner = HeapOwner;
    static HeapAllocator<T> From(const Owner& owner) { return HeapAllocator<T>(owner); }

public:
    HeapVector(Owner owner = Owner()) : Base(From(owner)) {}
    explicit HeapVector(std::size_t count, Owner owner = Owner()) : Base(count, From(owner)) {}
    HeapVector(std::size_t count, const T& value, Owner owner = Owner()) : Base(count, value, From(owner))
    {
    }
    HeapVector(std::initializer_list<T> values, Owner owner = Owner()) : Base(values, From(owner)) {}
    template <typename Iterator, typename = typename std::iterator_traits<Iterator>::iterator_category>
    HeapVector(Iterator first, Iterator last, Owner owner = Owner()) : Base(first, last, From(owner))
    {
    }
    HeapVector(const HeapVector& other, Owner owner = Owner()) : Base(other, From(owner)) {}
    HeapVector(HeapVector&& other) noexcept = default;
    HeapVector& operator=(const HeapVector& other) = default;
    HeapVector& operator=(HeapVector&& other) noexcept = default;
    HeapVector& operator=(std::initializer_list<T> values)
    {
        Base::operator=(values);
        return *this;
    }
};

// Text whose block (once it outgrows the object's own few bytes) belongs to
// the line that made it; a copy keeps the original's owner, since copies are
// mostly made inside containers. It reads as a std::string_view, and is made
// from or compared with any std::string, view or literal.
class HeapString : public std::basic_string<char, std::char_traits<char>, HeapAllocator<char>> {
    using Base = std::basic_string<char, std::char_traits<char>, HeapAllocator<char>>;
    using Owner = HeapOwner;
    static HeapAllocator<char> From(const Owner& owner) { return HeapAllocator<char>(owner); }

public:
    HeapString(Owner owner = Owner()) : Base(From(owner)) {}
    HeapString(std::string_view text, Owner owner = Owner()) : Base(text.data(), text.size(), From(owner)) {}
    HeapString(const std::string& text, Owner owner = Owner()) : Base(text.data(), text.size(), From(owner)) {}
    HeapString(const char* text, Owner owner = Owner()) : Base(text, From(owner)) {}
    HeapString(const HeapString& other) = default;
    HeapString(HeapString&& other) noexcept = default;
    HeapString& operator=(const HeapString& other) = default;
    HeapString& operator=(HeapString&& other) noexcept = default;
    // One template for every other kind of text, so that `= {}` empties the
    // text (as a move from an empty one) instead of reading a null pointer.
    template <typename Text>
        requires std::is_convertible_v<const Text&, std::string_view> && (!std::is_same_v<Text, HeapString>)
    HeapString& operator=(const Text& text)
    {
        return Assign(text);
    }

    // A plain copy, for the interfaces that take a std::string.
    std::string Str() const { return std::string(data(), size()); }

    // Templates, so that each kind of text matches exactly and no conversion
    // to HeapString competes.
    template <typename Text>
        requires std::is_convertible_v<const Text&, std::string_view>
    friend bool operator==(const HeapString& left, const Text& right) noexcept
    {
        return std::string_view(left) == std::string_view(right);
    }
    template <typename Text>
        requires std::is_convertible_v<const Text&, std::string_view>
    friend auto operator<=>(const HeapString& left, const Text& right) noexcept
    {
        return std::string_view(left) <=> std::string_view(right);
    }

    // Joined text is a plain std::string: it is passed on, not kept.
    template <typename Text>
        requires std::is_convertible_v<const Text&, std::string_view>
    friend std::string operator+(const HeapString& left, const Text& right)
    {
        return Join(left, right);
    }
    template <typename Text>
        requires std::is_convertible_v<const Text&, std::string_view> && (!std::is_same_v<Text, HeapString>)
    friend std::string operator+(const Text& left, const HeapString& right)
    {
        return Join(left, right);
    }
    friend std::string operator+(const HeapString& left, char right) { return Join(left, std::string_view(&right, 1)); }
    friend std::string operator+(char left, const HeapString& right) { return Join(std::string_view(&left, 1), right); }

private:
    static std::string Join(std::string_view left, std::string_view right)
    {
        std::string joined;
        joined.reserve(left.size() + right.size());
        return joined.append(left).append(right);
    }
    HeapString& Assign(std::string_view text)
    {
        Base::assign(text.data(), text.size());
        return *this;
    }
};

// Hashes text of every kind alike, so that tables keyed by HeapString are
// searched with a view or a std::string without a copy.
struct HeapTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>()(text); }
};

// A node-based container whose nodes belong to the line that made it.
template <typename Container>
class HeapOwned : public Container {
public:
    HeapOwned(HeapOwner owner = HeapOwner()) : Container(typename Container::allocator_type(owner))
    {
    }
};

template <typename T>
using HeapSet = HeapOwned<std::set<T, std::less<T>, HeapAllocator<T>>>;
template <typename Key, typename Value, typename Hash = std::hash<Key>, typename Equal = std::equal_to<Key>>
using HeapHashMap =
    HeapOwned<std::unordered_map<Key, Value, Hash, Equal, HeapAllocator<std::pair<const Key, Value>>>>;
// Keyed by text, searched with any kind of text. A key made inside the table
// would name the library as its owner, so keys go in as HeapString.
template <typename Value>
using HeapTextMap = HeapHashMap<HeapString, Value, HeapTextHash, std::equal_to<>>;

// Equal when they hold equal elements, whatever heap each uses.
template <typename T, typename Allocator>
bool operator==(const HeapVector<T>& left, const std::vector<T, Allocator>& right)
{
    return std::equal(left.begin(), left.end(), right.begin(), right.end());
}

// Deletes what HeapMake made, through the heap that gave its block.
struct HeapDelete {
    void (*release)(void* block) = std::free;

    template <typename T>
    void operator()(T* object) const noexcept
    {
        // A polymorphic object's block starts at its most derived part.
        const void* block = object;
        if constexpr (std::is_polymorphic_v<T>)
            block = dynamic_cast<const void*>(object);
        object->~T();
        release(const_cast<void*>(block));
    }
};

template <typename T>
using HeapUnique = std::unique_ptr<T, HeapDelete>;

// An object in a block of the current heap, owned by `owner`; throws
// std::bad_alloc when the heap is exhausted, as new does.
template <typename T, typename... Args>
HeapUnique<T> HeapMake(const HeapOwner& owner, Args&&... args)
{
    const Heap& heap = Heap_Current();
    void* block = heap.allocate(sizeof(T), owner);
    if (!block)
        throw std::bad_alloc();
    try {
        return HeapUnique<T>(new (block) T(std::forward<Args>(args)...), HeapDelete{heap.release});
    } catch (...) {
        heap.release(block);
        throw;
    }
}

// HeapMake owned by the line it is written on.
#define HEAP_MAKE(T, ...) HeapMake<T>(HeapOwner() __VA_OPT__(, ) __VA_ARGS__)
