// ReplacedFile's commit in steps over a set of files, as a run settles its
// report and exports: a failure before the renames leaves every name as it
// was; what is written in place or through a stream is written only in the
// second step, where the stream stands; a name as long as the folder takes
// still gets a temporary file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "files/replaced_file.h"
#include "tests/common/temp_folder.h"

namespace {

class Folder : public TempFolder {
public:
    Folder() : TempFolder("replaced-file-test") {}
};

// Each step over every file before the next, as Run settles them.
bool commitAll(std::vector<ReplacedFile*> files)
{
    for (bool (ReplacedFile::*step)() : {&ReplacedFile::prepare, &ReplacedFile::writeHeld, &ReplacedFile::finish})
        for (ReplacedFile* f : files)
            if (!(f->*step)()) {
                for (ReplacedFile* g : files)
                    g->discard();
                return false;
            }
    return true;
}

TEST(ReplacedFile, ASetFailingBeforeTheRenamesLeavesEveryOldFile)
{
    Folder d;
    ASSERT_FALSE(d.path.empty());
    d.put("report.txt", "old report\n");
    ReplacedFile report, full;
    ASSERT_TRUE(report.open(d.at("report.txt"), "report file"));
    ASSERT_FALSE(report.inPlace());
    ASSERT_TRUE(full.open("/dev/full", "export file"));
    ASSERT_TRUE(full.inPlace());
    ASSERT_TRUE(report.write("new report\n"));
    ASSERT_TRUE(full.write("matrix\n"));
    EXPECT_FALSE(commitAll({&report, &full}));
    EXPECT_EQ(full.error(), ENOSPC);
    EXPECT_EQ(d.read("report.txt"), "old report\n");
    EXPECT_EQ(d.files().size(), 1u) << "a temporary file was left";

    // Without the failing file the set is committed.
    ASSERT_TRUE(report.open(d.at("report.txt"), "report file"));
    ASSERT_TRUE(report.write("new report\n"));
    EXPECT_TRUE(commitAll({&report}));
    EXPECT_EQ(d.read("report.txt"), "new report\n");
    EXPECT_EQ(d.files().size(), 1u);
}

TEST(ReplacedFile, HeldBytesAreWrittenOnlyInTheSecondStep)
{
    Folder d;
    std::FILE* log = std::fopen(d.at("log").c_str(), "ab");
    ASSERT_NE(log, nullptr);
    std::fputs("earlier\n", log);
    std::fflush(log);
    ReplacedFile through;
    through.openThrough("/dev/stdout", "report file", log);
    ASSERT_TRUE(through.inPlace());
    ASSERT_TRUE(through.write("report\n"));
    ASSERT_TRUE(through.prepare());
    EXPECT_EQ(d.read("log"), "earlier\n");
    ASSERT_TRUE(through.writeHeld());
    ASSERT_TRUE(through.finish());
    EXPECT_EQ(d.read("log"), "earlier\nreport\n");
    // A discard writes nothing, and the stream stays open.
    through.openThrough("/dev/stdout", "report file", log);
    ASSERT_TRUE(through.write("never\n"));
    through.discard();
    EXPECT_TRUE(std::fputs("later\n", log) >= 0 && std::fflush(log) == 0);
    EXPECT_EQ(d.read("log"), "earlier\nreport\nlater\n");
    std::fclose(log);
}

// The file behind a descriptor named /dev/fd/N is written only at the
// commit, where the descriptor stands: nothing after a discard, appended
// where the descriptor appends, cut after the last byte where it does not.
TEST(ReplacedFile, ADescriptorIsWrittenWhereItStandsAtTheCommit)
{
    Folder d;
    struct Case {
        int flags;
        std::string after;  // the file after the commit of "new\n"
    };
    for (const Case& c : {Case{O_RDWR, "new\n"}, Case{O_WRONLY | O_APPEND, "old, longer than the new\nnew\n"}}) {
        d.put("behind.csv", "old, longer than the new\n");
        const int fd = ::open(d.at("behind.csv").c_str(), c.flags);
        ASSERT_GE(fd, 3);
        const std::string name = "/dev/fd/" + std::to_string(fd);
        ReplacedFile f;
        ASSERT_TRUE(f.open(name, "output file")) << f.error();
        EXPECT_TRUE(f.inPlace());
        ASSERT_TRUE(f.write("never\n"));
        f.discard();
        EXPECT_EQ(d.read("behind.csv"), "old, longer than the new\n") << c.flags;
        ASSERT_TRUE(f.open(name, "output file"));
        ASSERT_TRUE(f.write("new\n"));
        EXPECT_EQ(d.read("behind.csv"), "old, longer than the new\n") << "written before the commit";
        ASSERT_TRUE(f.commit());
        EXPECT_EQ(d.read("behind.csv"), c.after) << c.flags;
        EXPECT_EQ(d.files().size(), 1u);
        ::close(fd);
    }
    // Read only: refused at once, as a shell refuses >&N.
    const int fd = ::open(d.at("behind.csv").c_str(), O_RDONLY);
    ReplacedFile f;
    EXPECT_FALSE(f.open("/proc/self/fd/" + std::to_string(fd), "output file"));
    EXPECT_EQ(f.error(), EBADF);
    ::close(fd);
}

TEST(ReplacedFile, NamesAsLongAsTheFolderTakesAreReplacedWhole)
{
    Folder d;
    for (std::size_t length : {244u, 245u, 250u, 255u}) {
        const std::string name(length, 'n');
        d.put(name, "old\n");
        ReplacedFile f;
        ASSERT_TRUE(f.open(d.at(name), "report file")) << length;
        EXPECT_FALSE(f.inPlace()) << length;
        // A temporary file, with a name beside it or without one.
        EXPECT_EQ(d.files().size(), f.temporaryNamed() ? 2u : 1u) << length;
        ASSERT_TRUE(f.write("new\n"));
        f.discard();
        EXPECT_EQ(d.read(name), "old\n") << length;
        ASSERT_TRUE(f.open(d.at(name), "report file"));
        ASSERT_TRUE(f.write("new\n"));
        ASSERT_TRUE(f.commit()) << length;
        EXPECT_EQ(d.read(name), "new\n") << length;
        EXPECT_EQ(d.files().size(), 1u) << length;
        std::remove(d.at(name).c_str());
    }
}

}  // namespace
