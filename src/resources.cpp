/*
 * Finds built-in assets by scanning a null-terminated table; text() relies on bytes() and bytes()
 * on find(), and the results are views into the table's data, not copies.
 */
#include "resources.hpp"

#include <cstdio>
#include <cstdlib>

namespace pellaro::resources {

std::optional<std::span<const std::byte>> find(std::string_view name) {
    for (const detail::Entry* const* e = detail::k_entries; *e != nullptr; ++e) {
        if ((*e)->name == name) {
            return std::span(reinterpret_cast<const std::byte*>((*e)->data), (*e)->size);
        }
    }
    return std::nullopt;
}

std::span<const std::byte> bytes(std::string_view name) {
    auto found = find(name);
    if (!found) {
        // A string_view need not end in a null character, so the length is passed along.
        std::fprintf(stderr, "missing built-in resource %.*s\n", static_cast<int>(name.size()),
                     name.data());
        std::abort();
    }
    return *found;
}

std::string_view text(std::string_view name) {
    auto b = bytes(name);
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

}  // namespace pellaro::resources
