// pellaro-docgen OUT_DIR: writes the manual page and the shell completion scripts of
// pellaro-installer from its command tree, so that they always say what --help says:
//   OUT_DIR/doc/pellaro-installer.1
//   OUT_DIR/completions/pellaro-installer.bash, _pellaro-installer, pellaro-installer.fish
// A build tool, run by the build; never installed.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "ui/cli/docs/completion.hpp"
#include "ui/cli/docs/man_page.hpp"
#include "ui/cli/docs/model.hpp"
#include "util/utf8.hpp"

namespace {

namespace fs = std::filesystem;

bool write_file(const fs::path& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (ec || !out) {
        std::fprintf(stderr, "pellaro-docgen: cannot write %s\n",
                     pellaro::util::path_text(path).c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pellaro-docgen OUT_DIR\n");
        return 2;
    }
    using namespace pellaro::cli::docs;
    const fs::path out = pellaro::util::path_from_utf8(argv[1]);
    const CommandDoc tree = describe_command_tree();
    auto man = man_page(tree);
    if (!man) {
        std::fprintf(stderr, "pellaro-docgen: %s\n", man.error().message().c_str());
        return 1;
    }
    bool written =
        write_file(out / "doc" / "pellaro-installer.1", *man) &&
        write_file(out / "completions" / "pellaro-installer.bash", bash_completion(tree)) &&
        write_file(out / "completions" / "_pellaro-installer", zsh_completion(tree)) &&
        write_file(out / "completions" / "pellaro-installer.fish", fish_completion(tree));
    return written ? 0 : 1;
}
