/*
 * Feeds ReadInputFile one path of each kind and checks the code it returns, the content it leaves
 * and the text that explains a refusal. The good file, the links and the FIFO are made in a
 * temporary directory first, because the table of cases refers to them.
 */
#include "fixtures/TempDirectory.hpp"

#include "system/Velk_Files.hpp"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

using namespace Velk::System;

// Only regular files of bounded size are read: a FIFO would block, a device read without end, and a
// folder or a broken link names nothing to read. Each refusal names the path and why.
TEST(InputFile, ReadsRegularFilesOfBoundedSizeOnly)
{
    TempDirectory directory;
    std::string const file = directory.Write("definition.xml", "<Definition/>");
    std::string const fifo = (directory.Path() / "fifo.xml").string();
    // Nothing ever writes to this FIFO, so a reader that opened it in blocking mode would hang the
    // test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string const dangling = (directory.Path() / "dangling.xml").string();
    std::filesystem::create_symlink(directory.Path() / "gone.xml", dangling);
    std::string const linked = (directory.Path() / "linked.xml").string();
    std::filesystem::create_symlink(file, linked);

    // For a successful read, says is empty, and searching for an empty string succeeds in any
    // text, so the problem text is then left unchecked.
    struct Case {
        std::string path;
        std::size_t maxBytes;
        int code;
        const char* says;
    };
    // A link to a regular file is followed and read. "<Definition/>" is 13 bytes, so a limit of 12
    // refuses it by a single byte.
    for (Case const& c : {Case{file, MaxInputFileBytes, 0, ""}, Case{linked, MaxInputFileBytes, 0, ""},
                          Case{file, 12, FILE_too_large, "holds 13 bytes, more than the 12"},
                          Case{fifo, MaxInputFileBytes, FILE_not_regular, "is a FIFO"},
                          Case{"/dev/zero", MaxInputFileBytes, FILE_not_regular, "is a character device"},
                          Case{directory.Path().string(), MaxInputFileBytes, FILE_not_regular, "is a folder"},
                          Case{dangling, MaxInputFileBytes, FILE_does_not_exist, "dangling.xml"},
                          Case{"", MaxInputFileBytes, FILE_no_file_name, "no file name"}}) {
        SCOPED_TRACE(c.path);
        // The old text shows that a refusal empties the caller's string rather than leaving
        // earlier content that could be taken for the file's.
        std::string content = "old";
        std::string problem;
        EXPECT_EQ(ReadInputFile(c.path, content, problem, c.maxBytes), c.code);
        EXPECT_EQ(content, c.code == 0 ? "<Definition/>" : "");
        EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
    }
}
