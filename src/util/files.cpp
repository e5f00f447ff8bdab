#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>

#include "util/files.hpp"

namespace pellaro::util {
namespace {

namespace fs = std::filesystem;

constexpr int k_name_attempts = 16;

std::error_code last_error() {
    return {errno, std::generic_category()};
}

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

}  // namespace

std::expected<ReplacementFile, std::error_code> ReplacementFile::create(const fs::path& target,
                                                                        std::string_view tag) {
    for (int attempt = 0;; ++attempt) {
        fs::path path = target;
        path += std::string(tag) + random_hex();
        if (std::FILE* file = open_file(path, "wb", Exclusive::yes)) {
            return ReplacementFile(target, std::move(path), file);
        }
        if (errno != EEXIST || attempt + 1 == k_name_attempts) {
            return std::unexpected(last_error());
        }
    }
}

ReplacementFile::ReplacementFile(fs::path target, fs::path path, std::FILE* file)
    : m_target(std::move(target)), m_path(std::move(path)), m_file(file) {}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : m_target(std::move(other.m_target)),
      m_path(std::move(other.m_path)),
      m_file(std::exchange(other.m_file, nullptr)),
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
        return last_error();
    }
    return {};
}

std::error_code ReplacementFile::close() {
    std::FILE* file = std::exchange(m_file, nullptr);
    if (file != nullptr && std::fclose(file) != 0) {
        return last_error();
    }
    return {};
}

std::error_code ReplacementFile::commit() {
    if (const std::error_code ec = close()) {
        return ec;
    }
    if (const std::error_code ec = replace_file(m_path, m_target)) {
        return ec;
    }
    m_committed = true;
    return {};
}

}  // namespace pellaro::util
