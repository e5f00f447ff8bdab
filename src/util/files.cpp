#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "util/files.hpp"

namespace pellaro::util {
namespace {

namespace fs = std::filesystem;

constexpr int k_name_attempts = 16;

std::string random_hex() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char k_digits[] = "0123456789abcdef";
    std::uint64_t bits = random();
    std::string hex(16, '0');
    for (char& digit : hex) {
        digit = k_digits[bits & 0xFU];
        bits >>= 4U;
    }
    return hex;
}

using NativeName = fs::path::string_type;

bool is_hex_digits(const NativeName& text) {
    constexpr std::string_view k_digits = "0123456789abcdef";
    return text.size() == 16 && std::all_of(text.begin(), text.end(), [&](auto digit) {
               return k_digits.find(static_cast<char>(digit)) != std::string_view::npos;
           });
}

// Our own temporary names only: "<target name><tag>" and exactly 16 hexadecimal digits.
void remove_leftovers(const fs::path& target, std::string_view tag) {
    NativeName prefix = target.filename().native();
    prefix.append(tag.begin(), tag.end());
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const NativeName name = it->path().filename().native();
        std::error_code ignored;
        if (name.starts_with(prefix) && is_hex_digits(name.substr(prefix.size())) &&
            it->is_regular_file(ignored)) {
            fs::remove(it->path(), ignored);
        }
    }
}

// Folders of that pattern only: a link of such a name is no folder of ours, and stays.
void remove_leftover_folders(const fs::path& target, std::string_view tag) {
    NativeName prefix = target.filename().native();
    prefix.append(tag.begin(), tag.end());
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const NativeName name = it->path().filename().native();
        std::error_code ignored;
        if (name.starts_with(prefix) && is_hex_digits(name.substr(prefix.size())) &&
            it->is_directory(ignored) && !it->is_symlink(ignored)) {
            remove_tree(it->path());
        }
    }
}

}  // namespace

std::string temporary_name(std::string_view name, std::string_view tag) {
    return std::string(name) + std::string(tag) + std::string(16, '0');
}

std::error_code make_directories(const fs::path& dir) {
    std::error_code ec;
    const fs::file_status status = fs::status(dir, ec);
    if (dir.empty() || fs::is_directory(status)) {
        return {};
    }
    if (fs::exists(status)) {
        return std::make_error_code(std::errc::not_a_directory);  // as create_directories says
    }
    const fs::path parent = dir.parent_path();
    if (parent != dir && !parent.empty()) {
        const fs::file_status there = fs::symlink_status(parent, ec);
        if (!fs::exists(there)) {
            if (const std::error_code failed = make_directories(parent)) {
                return failed;
            }
        } else if (!fs::is_directory(there) && !fs::is_symlink(there)) {
            // Windows' mkdir calls a file in the path a missing path; say it as everywhere else.
            return std::make_error_code(std::errc::not_a_directory);
        }
    }
    if (!fs::create_directory(dir, ec)) {
        return ec;  // success when another process made it meanwhile; then it is not ours to own
    }
    return adopt_folder_owner(dir, parent.empty() ? fs::path(".") : parent);
}

std::error_code write_whole_file(const fs::path& target, std::string_view bytes,
                                 Placement placement) {
    auto file = ReplacementFile::create(target, k_whole_file_tag);
    if (!file) {
        return file.error();
    }
    if (const std::error_code ec = file->write(bytes)) {
        return ec;
    }
    return file->commit(placement);
}

std::expected<ReplacementFile, std::error_code> ReplacementFile::create(const fs::path& target,
                                                                        std::string_view tag) {
    remove_leftovers(target, tag);
    for (int attempt = 0;; ++attempt) {
        fs::path path = target;
        path += std::string(tag) + random_hex();
        if (std::FILE* file = open_file(path, "wb", Exclusive::yes)) {
            return ReplacementFile(target, std::move(path), file);
        }
        if (errno != EEXIST || attempt + 1 == k_name_attempts) {
            return std::unexpected(errno_code());
        }
    }
}

ReplacementFile::ReplacementFile(fs::path target, fs::path path, std::FILE* file)
    : m_target(std::move(target)), m_path(std::move(path)), m_file(file) {}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : m_target(std::move(other.m_target)),
      m_path(std::move(other.m_path)),
      m_file(std::exchange(other.m_file, nullptr)),
      m_close_error(other.m_close_error),
      m_committed(std::exchange(other.m_committed, true)) {}

ReplacementFile::~ReplacementFile() {
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
    if (!m_committed) {
        std::error_code ignored;
        fs::remove(m_path, ignored);
    }
}

std::error_code ReplacementFile::write(std::string_view bytes) {
    if (m_file == nullptr) {
        return std::make_error_code(std::errc::bad_file_descriptor);
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) {
        return errno_code();
    }
    return {};
}

std::error_code ReplacementFile::close() {
    std::FILE* file = std::exchange(m_file, nullptr);
    if (file == nullptr) {
        return m_close_error;
    }
    std::error_code ec = adopt_target_owner(file, m_target);
    if (!ec) {
        ec = sync_file(file);
    }
    if (std::fclose(file) != 0 && !ec) {
        ec = errno_code();
    }
    m_close_error = ec;
    return ec;
}

std::error_code ReplacementFile::commit(Placement placement) {
    if (const std::error_code ec = close()) {
        return ec;
    }
    const std::error_code ec = placement == Placement::replace ? replace_file(m_path, m_target)
                                                               : place_new_file(m_path, m_target);
    if (ec) {
        return ec;
    }
    m_committed = true;
    return {};
}

std::expected<StagedFolder, std::error_code> StagedFolder::create(const fs::path& target,
                                                                  std::string_view tag) {
    remove_leftover_folders(target, tag);
    const fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    for (int attempt = 0;; ++attempt) {
        fs::path path = target;
        path += std::string(tag) + random_hex();
        std::error_code ec;
        if (fs::create_directory(path, ec)) {
            StagedFolder folder(target, std::move(path));
            if (const std::error_code owned = adopt_folder_owner(folder.m_path, parent)) {
                return std::unexpected(owned);
            }
            return folder;
        }
        if (!ec) {
            ec = std::make_error_code(std::errc::file_exists);  // it was there already
        }
        if (ec != std::errc::file_exists || attempt + 1 == k_name_attempts) {
            return std::unexpected(ec);
        }
    }
}

StagedFolder::StagedFolder(StagedFolder&& other) noexcept
    : m_target(std::move(other.m_target)),
      m_path(std::move(other.m_path)),
      m_committed(std::exchange(other.m_committed, true)) {}

StagedFolder::~StagedFolder() {
    if (!m_committed) {
        remove_tree(m_path);
    }
}

std::error_code StagedFolder::commit() {
    if (const std::error_code ec = place_new_folder(m_path, m_target)) {
        return ec;
    }
    m_committed = true;
    return {};
}

std::error_code errno_code() {
    return {errno, std::generic_category()};
}

}  // namespace pellaro::util
