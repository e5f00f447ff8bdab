#pragma once
// Assets built into the program at build time (catalogue files, icon, templates, launcher jar).
// Read-only, safe from any thread.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace pellaro::resources {

namespace detail {
struct Entry {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};
extern const Entry* const k_entries[];  // ends with nullptr
}  // namespace detail

// The bytes of the resource stored under `name` (its path below resources/, e.g.
// "locales/en.json"), or nothing when there is none. The bytes live as long as the program.
std::optional<std::span<const std::byte>> find(std::string_view name);

// Like find(), as text; an absent resource is a programming error and aborts.
std::string_view text(std::string_view name);

// Like find(); an absent resource is a programming error and aborts.
std::span<const std::byte> bytes(std::string_view name);

}  // namespace pellaro::resources
