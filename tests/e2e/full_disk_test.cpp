// A run whose runs folder is on a disk that fills up, as the operator meets
// it: the popup at the onset, lines again once space is freed with a comment
// line for the gap, and the cause and path in the history. Needs a small
// file system of its own (a loop-mounted ext2 image), so only root runs it.
#include "tests/e2e/program_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace e2e {
namespace {

// 200 KiB of ext2 with 1 KiB blocks and no blocks kept for root: a run file
// needs a new block every twenty lines or so, so the disk is met soon after
// it is filled.
class SmallDisk {
public:
    SmallDisk(const std::string& image, const std::string& at) : at_(at)
    {
        std::filesystem::create_directories(at);
        const std::string make = "dd if=/dev/zero of='" + image +
                                 "' bs=1k count=200 2>/dev/null && mkfs.ext2 -q -F -b 1024 -m 0 '" +
                                 image + "' && mount -o loop '" + image + "' '" + at +
                                 "' 2>/dev/null";
        mounted_ = ::geteuid() == 0 && std::system(make.c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            (void)std::system(("umount -l '" + at_ + "'").c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    void Fill() const
    {
        (void)std::system(("dd if=/dev/zero of='" + at_ + "/filler' bs=1k 2>/dev/null").c_str());
    }
    void Free() const { std::filesystem::remove(at_ + "/filler"); }

private:
    std::string at_;
    bool mounted_ = false;
};

std::string RunCsv(const std::string& folder)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".csv")
            return entry.path().string();
    return "";
}

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class FullDisk : public ProgramTest {};

TEST_F(FullDisk, TheRunSaysItIsNotRecordedAndMarksTheGapWhenSpaceReturns)
{
    SmallDisk disk(RunFile("disk.img"), RunFile("runs"));
    if (!disk.mounted())
        GTEST_SKIP() << "needs root to mount a small file system";
    ASSERT_TRUE(Start());
    const size_t mark = Frames().size();
    ASSERT_TRUE(ClickPreset("40"));
    ASSERT_TRUE(ClickControl("MAIN", "MAIN_GO"));
    ASSERT_TRUE(WaitFrame(mark, "#01E01 040.0C", "clicks on the preset \"40\" and GO"));
    std::string csv;
    ASSERT_TRUE(Eventually([&] { return !(csv = RunCsv(RunFile("runs"))).empty(); }, 10.0));
    disk.Fill();
    ASSERT_TRUE(WaitTitleShown("WARNING", 60.0)) << Bytes(csv);
    Shot("not-recording");
    x().Key("Return");
    ASSERT_TRUE(WaitTitleGone("WARNING"));
    disk.Free();
    ASSERT_TRUE(Eventually(
        [&] { return Bytes(csv).find("\n# not recorded: ") != std::string::npos; }, 15.0))
        << Bytes(csv);
    Shot("recording-again");
    ASSERT_TRUE(QuitByClick(true));

    // Every line but the gap's comment is a whole reading or the header.
    std::istringstream lines(Bytes(csv));
    int comments = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("# not recorded: ", 0) == 0) {
            ++comments;
            EXPECT_NE(line.find("(No space left on device)"), std::string::npos) << line;
        } else if (line.rfind("# RX7300 run;", 0) != 0 && line.rfind("time,", 0) != 0) {
            // Whole lines only: every field, down to the (empty) program step.
            EXPECT_EQ(std::count(line.begin(), line.end(), ','), 5) << line;
            EXPECT_TRUE(line.size() > 2 && line.compare(line.size() - 2, 2, "C,") == 0) << line;
        }
    }
    EXPECT_EQ(comments, 1);
    const std::string history = HistDat();
    EXPECT_NE(history.find("cannot be written (No space left on device): " + csv),
              std::string::npos)
        << history;
    EXPECT_NE(history.find("Recording resumed in " + csv), std::string::npos) << history;
}

}  // namespace
}  // namespace e2e
