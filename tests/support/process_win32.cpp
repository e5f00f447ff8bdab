#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "support/process.hpp"
#include "util/wide.hpp"

namespace pellaro::testing {
namespace {

// Owns a handle; closes it once.
class Handle {
  public:
    Handle() = default;
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE get() const { return m_handle; }
    HANDLE* out() { return &m_handle; }
    void close() {
        if (m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE) {
            CloseHandle(m_handle);
        }
        m_handle = nullptr;
    }

  private:
    HANDLE m_handle = nullptr;
};

// A pipe whose one end the child inherits.
struct Pipe {
    Handle read;
    Handle write;
};

enum class ChildEnd { read, write };

void make_pipe(Pipe& pipe, ChildEnd child_end) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (CreatePipe(pipe.read.out(), pipe.write.out(), &inherit, 0) == 0) {
        throw std::runtime_error("CreatePipe failed");
    }
    // Only the child's end may be inherited, or the parent never sees the end of the stream.
    HANDLE own = child_end == ChildEnd::read ? pipe.write.get() : pipe.read.get();
    SetHandleInformation(own, HANDLE_FLAG_INHERIT, 0);
}

bool same_name(std::wstring_view a, std::wstring_view b) {
    return std::ranges::equal(
        a, b, [](wchar_t x, wchar_t y) { return std::towupper(x) == std::towupper(y); });
}

using Environment = std::vector<std::pair<std::wstring, std::wstring>>;

Environment current_environment() {
    Environment env;
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        std::wstring_view text(entry);
        // Names such as "=C:" (the current directory of each drive) start with '='.
        const auto eq = text.find(L'=', 1);
        if (eq == std::wstring_view::npos) {
            continue;
        }
        env.emplace_back(std::wstring(text.substr(0, eq)), std::wstring(text.substr(eq + 1)));
    }
    FreeEnvironmentStringsW(block);
    return env;
}

void remove_name(Environment& env, std::wstring_view name) {
    std::erase_if(env, [&](const auto& entry) { return same_name(entry.first, name); });
}

// The child's environment block: sorted by name without regard to case, as the system keeps it.
std::wstring environment_block(const ProcessOptions& options) {
    Environment env = current_environment();
    for (const auto& name : options.unset_env) {
        remove_name(env, util::widen(name));
    }
    for (const auto& [name, value] : options.env) {
        remove_name(env, util::widen(name));
        env.emplace_back(util::widen(name), util::widen(value));
    }
    std::ranges::sort(env, [](const auto& a, const auto& b) {
        return CompareStringOrdinal(a.first.c_str(), -1, b.first.c_str(), -1, TRUE) ==
               CSTR_LESS_THAN;
    });
    std::wstring block;
    for (const auto& [name, value] : env) {
        block += name + L"=" + value;
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

// One argument quoted so that CommandLineToArgvW (and the C runtime) read it back unchanged:
// backslashes count only before a quote, where each must be doubled.
std::wstring quote_argument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

std::wstring command_line(const std::filesystem::path& program,
                          const std::vector<std::string>& args) {
    std::wstring line = quote_argument(program.wstring());
    for (const auto& arg : args) {
        line += L" " + quote_argument(util::widen(arg));
    }
    return line;
}

// Reads `from` to its end on a thread of its own, so that a child filling one pipe never blocks
// while the parent waits on the other.
std::thread drain(HANDLE from, std::string& into) {
    return std::thread([from, &into] {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) {
            into.append(buffer, got);
        }
    });
}

// Output read as text, as the C runtime reads a text-mode stream: the program's text-mode stdio
// writes each "\n" as "\r\n".
std::string text_mode(std::string bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            continue;
        }
        text.push_back(bytes[i]);
    }
    return text;
}

}  // namespace

ProcessResult run_process(const std::filesystem::path& program,
                          const std::vector<std::string>& args, const ProcessOptions& options) {
    Pipe in, out, err;
    make_pipe(in, ChildEnd::read);
    make_pipe(out, ChildEnd::write);
    make_pipe(err, ChildEnd::write);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.read.get();
    startup.hStdOutput = out.write.get();
    startup.hStdError = err.write.get();
    std::wstring line = command_line(program, args);
    std::wstring env = environment_block(options);
    const std::wstring cwd = options.cwd.wstring();
    PROCESS_INFORMATION info{};
    if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, env.data(),
                       cwd.empty() ? nullptr : cwd.c_str(), &startup, &info) == 0) {
        throw std::runtime_error("CreateProcessW failed for " + util::narrow(program.wstring()) +
                                 ": error " + std::to_string(GetLastError()));
    }
    Handle process(info.hProcess);
    Handle thread(info.hThread);
    in.read.close();
    out.write.close();
    err.write.close();

    ProcessResult result;
    std::thread out_reader = drain(out.read.get(), result.out);
    std::thread err_reader = drain(err.read.get(), result.err);
    if (options.stdin_text) {
        DWORD written = 0;
        WriteFile(in.write.get(), options.stdin_text->data(),
                  static_cast<DWORD>(options.stdin_text->size()), &written, nullptr);
    }
    in.write.close();

    const bool killed =
        WaitForSingleObject(process.get(), static_cast<DWORD>(options.timeout.count())) !=
        WAIT_OBJECT_0;
    if (killed) {
        TerminateProcess(process.get(), 128 + 9);
        WaitForSingleObject(process.get(), INFINITE);
    }
    // A grandchild may still hold the pipes open; the readers end when it does.
    out_reader.join();
    err_reader.join();
    result.out = text_mode(std::move(result.out));
    result.err = text_mode(std::move(result.err));
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    result.status = static_cast<int>(code);
    if (killed) {
        result.err += "\n[killed after timeout]";
    }
    return result;
}

}  // namespace pellaro::testing
