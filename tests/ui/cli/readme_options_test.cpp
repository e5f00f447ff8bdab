// README.md's option tables against the command tree, so that the README says what --help says.
// A table starts with a header row whose first cell is "Options of" and the commands it serves in
// backticks ("Options of `client`, `mmc` and `server`", "Options of `server run`"). A command's
// rows, taken from every table that names it in README order, must be the options its help shows
// (the parser's own help and version options aside), in the same order: their names, the value
// (its name, or the accepted values), the default and, at the start of the last cell, the help
// text.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ui/cli/docs/model.hpp"
#include "util/utf8.hpp"

namespace pellaro::cli::docs {
namespace {

struct Row {
    std::vector<std::string> cells;
    int line = 0;
};

// The commands and rows of one table of the README.
struct Table {
    std::vector<std::string> commands;  // "server run"
    std::vector<Row> rows;
};

std::string in_backticks(std::string_view text) {
    return "`" + std::string(text) + "`";
}

// The cells of a row "| a | b |": a "|" inside `code` or written "\|" stays in its cell, as
// Markdown reads it; "\|" becomes "|".
std::vector<std::string> cells_of(std::string_view line) {
    std::vector<std::string> cells;
    std::string cell;
    bool in_code = false;
    for (std::size_t i = 1; i + 1 < line.size(); ++i) {
        char c = line[i];
        if (c == '\\' && line[i + 1] == '|') {
            cell += '|';
            ++i;
            continue;
        }
        if (c == '`') {
            in_code = !in_code;
        }
        if (c == '|' && !in_code) {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells.push_back(cell);
    for (std::string& text : cells) {
        text.erase(0, text.find_first_not_of(' '));
        text.erase(text.find_last_not_of(' ') + 1);
    }
    return cells;
}

// The words in backticks of `text`, with "…" left out: "`server … run`" gives "server run".
std::vector<std::string> commands_named(std::string_view text) {
    std::vector<std::string> names;
    for (std::size_t open = text.find('`'); open != std::string_view::npos;) {
        std::size_t close = text.find('`', open + 1);
        if (close == std::string_view::npos) {
            break;
        }
        std::istringstream words{std::string(text.substr(open + 1, close - open - 1))};
        std::string word;
        std::string name;
        while (words >> word) {
            if (word != "…") {
                name += (name.empty() ? "" : " ") + word;
            }
        }
        names.push_back(name);
        open = text.find('`', close + 1);
    }
    return names;
}

std::vector<Table> option_tables(std::istream& readme) {
    std::vector<Table> tables;
    std::string line;
    int number = 0;
    Table* current = nullptr;
    while (std::getline(readme, line)) {
        ++number;
        if (line.empty() || line.front() != '|') {
            current = nullptr;
            continue;
        }
        std::vector<std::string> cells = cells_of(line);
        if (current == nullptr) {
            if (cells.front().starts_with("Options of ")) {
                tables.push_back({commands_named(cells.front()), {}});
                current = &tables.back();
            }
            continue;
        }
        if (!cells.front().starts_with("---")) {
            current->rows.push_back({cells, number});
        }
    }
    return tables;
}

std::string command_words(const CommandDoc& command) {
    std::string text;
    for (const std::string& part : command.path) {
        text += (text.empty() ? "" : " ") + part;
    }
    return text;
}

std::string names_cell(const OptionDoc& option) {
    std::string text;
    for (const std::string& name : option.names) {
        text += (text.empty() ? "" : ", ") + in_backticks(name);
    }
    return text;
}

// "`true` or `false`"; a flag has no value: "—".
std::string value_cell(const OptionDoc& option) {
    if (option.value_name.empty()) {
        return "—";
    }
    if (option.accepted.empty()) {
        return in_backticks(option.value_name);
    }
    std::string text;
    for (std::size_t i = 0; i < option.accepted.size(); ++i) {
        if (i > 0) {
            text += i + 1 == option.accepted.size() ? " or " : ", ";
        }
        text += in_backticks(option.accepted[i]);
    }
    return text;
}

// A directory's default is computed where the program runs: the README describes it in words,
// so any text passes for it.
bool default_matches(const OptionDoc& option, const std::string& cell) {
    if (option.required) {
        return cell == "required";
    }
    if (option.value_name.empty() || option.default_value.empty()) {
        return cell == "—";
    }
    if (option.kind == ValueKind::directory) {
        return !cell.empty() && cell != "—";
    }
    return cell == in_backticks(option.default_value);
}

class ReadmeOptionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ifstream readme(util::path_from_utf8(PELLARO_TEST_DATA_DIR "/../../README.md"));
        ASSERT_TRUE(readme) << "README.md not found";
        m_tables = option_tables(readme);
        m_tree = describe_command_tree();
    }

    // Every row of the tables that name `command`, in README order.
    std::vector<Row> rows_of(const std::string& command) const {
        std::vector<Row> rows;
        for (const Table& table : m_tables) {
            for (const std::string& named : table.commands) {
                if (named == command) {
                    rows.insert(rows.end(), table.rows.begin(), table.rows.end());
                }
            }
        }
        return rows;
    }

    std::vector<Table> m_tables;
    CommandDoc m_tree;
};

TEST_F(ReadmeOptionsTest, EachCommandsRowsAreTheOptionsItsHelpShows) {
    int compared = 0;
    for (const CommandDoc* command : all_commands(m_tree)) {
        const std::string name = command_words(*command);
        SCOPED_TRACE("README's options of `" + name + "`");
        std::vector<const OptionDoc*> options;
        for (const OptionDoc& option : command->options) {
            if (!option.automatic) {
                options.push_back(&option);
            }
        }
        const std::vector<Row> rows = rows_of(name);
        ASSERT_EQ(rows.size(), options.size()) << "one row per option, in the help's order";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const OptionDoc& option = *options[i];
            const std::vector<std::string>& cells = rows[i].cells;
            SCOPED_TRACE("README.md line " + std::to_string(rows[i].line) + ", option " +
                         option.id());
            ASSERT_EQ(cells.size(), 4U);
            EXPECT_EQ(cells[0], names_cell(option));
            EXPECT_EQ(cells[1], value_cell(option));
            EXPECT_TRUE(default_matches(option, cells[2]))
                << "default cell: " << cells[2] << ", the help's: " << option.default_value;
            EXPECT_TRUE(cells[3].starts_with(option.help))
                << "the cell does not begin with the help text \"" << option.help << "\"";
            ++compared;
        }
    }
    EXPECT_GT(compared, 15);
}

TEST_F(ReadmeOptionsTest, EveryTableNamesCommandsThatExist) {
    ASSERT_FALSE(m_tables.empty()) << "no option table found in README.md";
    std::map<std::string, bool> known;
    for (const CommandDoc* command : all_commands(m_tree)) {
        known[command_words(*command)] = true;
    }
    for (const Table& table : m_tables) {
        ASSERT_FALSE(table.commands.empty());
        for (const std::string& command : table.commands) {
            EXPECT_TRUE(known.contains(command)) << "README names an unknown command: " << command;
        }
    }
}

// The reader itself, on a table written for the purpose: a wrong reading would let the checks
// above compare the wrong cells.
TEST(ReadmeOptionTables, ReadsHeadersRowsAndEscapedBars) {
    std::istringstream text(
        "text\n"
        "| Options of `client`, `mmc` and `server … run` | Value | Default | What |\n"
        "|---|---|---|---|\n"
        "| `-p`, `--generate-profile` | `true` or `false` | `true` | Whether \\| or `a|b` |\n"
        "\n"
        "| Your system | Take |\n"
        "|---|---|\n"
        "| Linux | the tar.gz |\n");
    const std::vector<Table> tables = option_tables(text);
    ASSERT_EQ(tables.size(), 1U);
    EXPECT_EQ(tables[0].commands, (std::vector<std::string>{"client", "mmc", "server run"}));
    ASSERT_EQ(tables[0].rows.size(), 1U);
    EXPECT_EQ(tables[0].rows[0].line, 4);
    EXPECT_EQ(tables[0].rows[0].cells,
              (std::vector<std::string>{"`-p`, `--generate-profile`", "`true` or `false`", "`true`",
                                        "Whether | or `a|b`"}));
}

}  // namespace
}  // namespace pellaro::cli::docs
