// The platform file calls: exclusive creation and replacement in one step; the file that is
// written beside a target and then takes its place; removal of a tree.
#include "util/files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"

namespace pellaro::util {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// The mode "wb" alone would empty an existing file. The second open must therefore fail before it
// touches the content, which the last check proves by reading "mine" again.
TEST(OpenFile, ExclusiveCreationRefusesATakenName) {
    TempDir temp;
    std::FILE* created = open_file(temp / "claim", "wb", Exclusive::yes);
    ASSERT_NE(created, nullptr);
    std::fputs("mine", created);
    std::fclose(created);

    // Cleared first, so that EEXIST can only come from the refused open and not from an earlier
    // call.
    errno = 0;
    EXPECT_EQ(open_file(temp / "claim", "wb", Exclusive::yes), nullptr);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(read_file(temp / "claim"), "mine");
}

// The old text is longer than the new one (24 characters against 8), so writing over it in place
// without cutting it would leave a visible tail.
TEST(ReplaceFile, NewFileTakesTheOldOnesPlace) {
    TempDir temp;
    write_file(temp / "new", "new text");
    write_file(temp / "target", "an older and longer text");

    ASSERT_FALSE(replace_file(temp / "new", temp / "target"));

    EXPECT_EQ(read_file(temp / "target"), "new text");
    EXPECT_FALSE(fs::exists(temp / "new"));
}

TEST(ReplaceFile, MissingTargetIsCreated) {
    TempDir temp;
    write_file(temp / "new", "new text");

    ASSERT_FALSE(replace_file(temp / "new", temp / "target"));

    EXPECT_EQ(read_file(temp / "target"), "new text");
}

// A true result is an error. After the failed call neither side may be lost: the source keeps its
// name and text, and the folder keeps its content.
TEST(ReplaceFile, DirectoryInTheWayFailsAndBothStay) {
    TempDir temp;
    write_file(temp / "new", "new text");
    write_file(temp / "target" / "inside", "x");

    EXPECT_TRUE(replace_file(temp / "new", temp / "target"));

    EXPECT_EQ(read_file(temp / "new"), "new text");
    EXPECT_EQ(read_file(temp / "target" / "inside"), "x");
}

// Lists the direct entries of a folder, files and folders alike, without going deeper. The
// iterator's order is unspecified, so a caller that expects more than one name has to sort the
// result.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST(ReplacementFile, CommitPutsTheWholeNewFileInPlace) {
    TempDir temp;
    write_file(temp / "target", "an older and longer text");

    auto file = ReplacementFile::create(temp / "target", ".part-");
    ASSERT_TRUE(file) << file.error().message();
    // The temporary file lies in the target's own folder, which keeps the final rename within one
    // directory. Its name is the target's name, then the tag, then a varying part.
    EXPECT_EQ(file->path().parent_path(), temp.path());
    EXPECT_TRUE(file->path().filename().string().starts_with("target.part-"));
    ASSERT_FALSE(file->write("new "));
    ASSERT_FALSE(file->write("text"));
    // Both writes are done, yet readers of the target still see the old text; only commit makes
    // the change visible.
    EXPECT_EQ(read_file(temp / "target"), "an older and longer text");
    ASSERT_FALSE(file->commit());

    EXPECT_EQ(read_file(temp / "target"), "new text");
    // The listing shows that commit moved the temporary file and did not copy it: only the target
    // is left.
    EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"target"});
}

TEST(ReplacementFile, DroppedFileGoesAndTheTargetStays) {
    TempDir temp;
    write_file(temp / "target", "old");
    {
        // Nothing is committed in this block. Its end destroys the object, and that must remove
        // the temporary file, so the checks have to come after the block.
        auto file = ReplacementFile::create(temp / "target", ".tmp-");
        ASSERT_TRUE(file) << file.error().message();
        ASSERT_FALSE(file->write("new"));
    }
    EXPECT_EQ(read_file(temp / "target"), "old");
    EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"target"});
}

TEST(ReplacementFile, DirectoryInTheWayFailsTheCommitAndStays) {
    TempDir temp;
    write_file(temp / "target" / "inside", "x");
    {
        auto file = ReplacementFile::create(temp / "target", ".tmp-");
        ASSERT_TRUE(file) << file.error().message();
        ASSERT_FALSE(file->write("new"));
        // A failed commit reports an error and keeps the temporary file with its text, so a caller
        // can still reach the data. Removal is left to the end of the object's life.
        EXPECT_TRUE(file->commit());
        EXPECT_EQ(read_file(file->path()), "new");  // until the object goes
    }
    EXPECT_EQ(read_file(temp / "target" / "inside"), "x");
    EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"target"});
}

// A killed run leaves its temporary file; the next writer of the same target removes it, and
// nothing that only looks similar.
TEST(ReplacementFile, CreateRemovesOnlyLeftoversOfTheSameTargetAndTag) {
    // A file that may lie beside the target from an earlier run, and whether create is expected to
    // remove it.
    struct Case {
        std::string name;
        bool removed;
    };
    // Only the first name has the full form: target name, tag and exactly 16 hexadecimal digits.
    // With 15 or 17 digits the file stays, and so does "xtarget", because the match has to begin
    // at the start of the name.
    const std::vector<Case> cases = {
        {"target.tmp-0123456789abcdef", true},
        {"target.tmp-0123456789abcde", false},    // too short
        {"target.tmp-0123456789abcdef0", false},  // too long
        {"target.tmp-notes.txt", false},
        {"target.part-0123456789abcdef", false},  // another tag
        {"other.tmp-0123456789abcdef", false},    // another target
        {"xtarget.tmp-0123456789abcdef", false},
    };
    TempDir temp;
    for (const Case& c : cases) {
        write_file(temp / c.name, "left");
    }
    fs::create_directory(temp / "target.tmp-fedcba9876543210");  // a folder is never ours
    // The leftovers have to exist before this call, since it is create that clears them, not
    // commit.
    auto file = ReplacementFile::create(temp / "target", ".tmp-");
    ASSERT_TRUE(file) << file.error().message();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::exists(temp / c.name), !c.removed);
    }
    EXPECT_TRUE(fs::is_directory(temp / "target.tmp-fedcba9876543210"));
    // The cleaning must not take the new temporary file, whose name has the same form as the
    // leftovers.
    EXPECT_TRUE(fs::exists(file->path()));
}

// By default an existing target is replaced, here by a shorter text. With Placement::new_only a
// free name is filled, but a taken one gives an error and keeps its content, so "lost" must appear
// nowhere. The final listing also covers the refused write, which must clean up its temporary file
// too.
TEST(WriteWholeFile, ReplacesOrPlacesNewAndLeavesNoTemporaryFile) {
    TempDir temp;
    ASSERT_FALSE(write_whole_file(temp / "target", "first"));
    ASSERT_FALSE(write_whole_file(temp / "target", "2"));
    EXPECT_EQ(read_file(temp / "target"), "2");

    ASSERT_FALSE(write_whole_file(temp / "new", "made", Placement::new_only));
    EXPECT_EQ(read_file(temp / "new"), "made");
    const std::error_code taken = write_whole_file(temp / "target", "lost", Placement::new_only);
    EXPECT_TRUE(taken);
    EXPECT_EQ(read_file(temp / "target"), "2");
    std::vector<std::string> names = names_in(temp.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"new", "target"}));
}

// Folders that already exist are a success, so a caller need not check first. A regular file in
// the middle of the path is an error, since no folder can be made below it.
TEST(MakeDirectories, MakesEveryLevelAndAcceptsWhatIsThere) {
    TempDir temp;
    ASSERT_FALSE(make_directories(temp / "a" / "b" / "c"));
    EXPECT_TRUE(fs::is_directory(temp / "a" / "b" / "c"));
    EXPECT_FALSE(make_directories(temp / "a" / "b"));
    write_file(temp / "file", "x");
    EXPECT_TRUE(make_directories(temp / "file" / "below"));
}

// The second holder waits until the first lets go, and says so once before it waits.
TEST(FileLock, SecondHolderWaitsForTheFirst) {
    TempDir temp;
    const fs::path path = temp / "registry.lock";
    // The callback is called only when the lock is taken, so here any call is a failure.
    auto acquired = FileLock::acquire(path, [] { ADD_FAILURE() << "nobody holds it yet"; });
    ASSERT_TRUE(acquired) << acquired.error().message();
    // Moved into an optional so that reset can release the lock at a chosen moment. The moved-from
    // object lives on to the end of the test and must no longer hold anything.
    std::optional<FileLock> first(std::move(*acquired));

    std::promise<void> waiting;
    std::atomic<int> waits = 0;
    std::atomic<bool> locked = false;
    std::thread second([&] {
        // This lock is taken in the same process as the first, so the exclusion has to work
        // between threads as well as between programs.
        auto lock = FileLock::acquire(path, [&] {
            ++waits;
            waiting.set_value();
        });
        EXPECT_TRUE(lock) << lock.error().message();
        // Set while the lock is still held; it is released when the lambda returns.
        locked = true;
    });
    // Without this wait the next check could pass merely because the second thread had not
    // started. Once the callback has run, the thread is known to have found the lock taken, and it
    // cannot get it before reset.
    waiting.get_future().wait();
    EXPECT_FALSE(locked);
    first.reset();
    // Joined before the final checks, so that both counters are settled, and before the locals the
    // thread refers to go out of scope.
    second.join();
    EXPECT_TRUE(locked);
    EXPECT_EQ(waits, 1);
    EXPECT_TRUE(fs::exists(path));  // kept for the next run
}

TEST(RemoveTree, RemovesAFolderWithEverythingInItButNotWhatLinksPointTo) {
    TempDir temp;
    const fs::path tree = temp / "tree";
    write_file(tree / "a" / "b" / "deep.txt", "x");
    write_file(tree / "top.txt", "y");
    fs::create_directories(tree / "empty");
    write_file(temp / "elsewhere" / "kept.txt", "kept");
    // Where no link can be made (Windows without the privilege, Wine) the tree holds none.
    std::error_code no_link;
    // The overload with an error code does not throw where links are refused. Where the link is
    // made, removal must delete the link itself and not follow it into "elsewhere".
    fs::create_directory_symlink(temp / "elsewhere", tree / "link", no_link);

    EXPECT_FALSE(remove_tree(tree));

    EXPECT_FALSE(fs::exists(tree));
    EXPECT_EQ(read_file(temp / "elsewhere" / "kept.txt"), "kept");
}

// A path that is already gone counts as removed, even when its parent is missing too. For a plain
// file only that file goes, and its neighbour stays.
TEST(RemoveTree, MissingPathIsNoErrorAndAFileGoesAlone) {
    TempDir temp;
    EXPECT_FALSE(remove_tree(temp / "missing"));
    EXPECT_FALSE(remove_tree(temp / "missing" / "below"));
    write_file(temp / "file.txt", "x");
    write_file(temp / "other.txt", "y");

    EXPECT_FALSE(remove_tree(temp / "file.txt"));

    EXPECT_FALSE(fs::exists(temp / "file.txt"));
    EXPECT_EQ(read_file(temp / "other.txt"), "y");
}

}  // namespace
}  // namespace pellaro::util
