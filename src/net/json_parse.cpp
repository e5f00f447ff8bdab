/*
 * Runs the JSON library's callback parser with a tracker that mirrors its position, so a repeated
 * key or too deep a nesting ends the parse at once. The tracker holds one frame per open array or
 * object and updates them on the parser's events. A broken rule is thrown out of the callback, and
 * the parse function turns that, like the library's own exceptions, into an error text. Each parse
 * has its own tracker, so calls share no state.
 */
#include "net/json_parse.hpp"

#include <unordered_set>
#include <vector>

namespace pellaro::net {
namespace {

using Json = nlohmann::ordered_json;
using Event = Json::parse_event_t;

// Thrown from the callback because its bool result can only drop a value, not stop the parse.
struct Rejected {
    std::string message;
};

// Follows the parser's events to know the JSON path of the current position.
class Tracker {
  public:
    bool on_event(Event event, const Json& parsed) {
        switch (event) {
            case Event::object_start:
            case Event::array_start:
                enter(event == Event::array_start);
                break;
            case Event::object_end:
            case Event::array_end:
                // Pop before counting: the closed container is itself one element of the array
                // around it.
                m_stack.pop_back();
                element_done();
                break;
            case Event::key:
                on_key(parsed.get_ref<const std::string&>());
                break;
            case Event::value:
                element_done();
                break;
        }
        return true;
    }

  private:
    struct Frame {
        bool array = false;
        std::size_t index = 0;
        std::string key;
        std::unordered_set<std::string> keys;
    };

    void enter(bool array) {
        // Checked before the push, so 512 open levels pass and the 513th is refused, with the path
        // naming where it would open.
        if (m_stack.size() >= k_max_json_depth) {
            throw Rejected{"the document is nested deeper than " +
                           std::to_string(k_max_json_depth) + " levels at " +
                           describe_json_path(path())};
        }
        m_stack.push_back(Frame{array, 0, {}, {}});
    }

    void on_key(const std::string& key) {
        Frame& frame = m_stack.back();
        // Stored before the duplicate test so that the path ends in the offending key:
        // {"a":[0,{"b":1,"b":2}]} reports a[1].b.
        frame.key = key;
        if (!frame.keys.insert(key).second) {
            throw Rejected{"duplicate key \"" + key + "\" at " + describe_json_path(path())};
        }
    }

    void element_done() {
        if (!m_stack.empty() && m_stack.back().array) {
            ++m_stack.back().index;
        }
    }

    std::string path() const {
        std::string text;
        for (const Frame& frame : m_stack) {
            if (frame.array) {
                // The key set tells an empty key from no key yet.
                text += "[" + std::to_string(frame.index) + "]";
            } else if (!frame.key.empty() || !frame.keys.empty()) {
                text += (text.empty() ? "" : ".") + frame.key;
            }
        }
        return text;
    }

    std::vector<Frame> m_stack;
};

}  // namespace

std::string describe_json_path(const std::string& path) {
    return path.empty() ? "the top level" : path;
}

std::expected<nlohmann::ordered_json, std::string> parse_json_strict(std::string_view text) {
    Tracker tracker;
    try {
        return Json::parse(text, [&tracker](int, Event event, Json& parsed) {
            return tracker.on_event(event, parsed);
        });
    } catch (const Rejected& rejected) {
        return std::unexpected(rejected.message);
    } catch (const Json::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
}

Result<std::string> dump_json(const nlohmann::ordered_json& value, int indent) {
    try {
        return value.dump(indent);
    } catch (const nlohmann::ordered_json::exception& e) {
        return fail(InstallerError::json(e));
    }
}

}  // namespace pellaro::net
