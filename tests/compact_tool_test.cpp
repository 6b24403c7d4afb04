// booktool compact: a book whose edits left texts behind its pool comes out
// with each reached string once, which diff finds no different from the
// book and in which lint notes no unreached pool bytes, encrypted again
// when it was encrypted; a book that does not open writes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/book_edits.h"
#include "testing/sample_books.h"
#include "testing/sample_documents.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"
#include "tests/support/tool_run.h"

namespace mybook {
namespace {

TEST(CompactToolTest, DropsWhatNoReferenceReaches) {
  test::ScratchDir dir;
  Document doc = test::DocumentOf(test::VariedBook());
  BookEditor editor(&doc);
  const Place first{RecordKind::kSentence, 0, Section::kKeySentences, 0, 0, 0};
  for (const char* text : {"one", "two", "three"}) {
    ASSERT_TRUE(editor.SetTextUtf8(first, "English", text).ok());
  }
  const std::vector<unsigned char> edited = test::SavedBytes(doc);
  test::WriteFileBytes(dir.File("edited.dat"), edited);

  const test::ToolRun run =
      test::Tool({"compact", dir.File("edited.dat"), "-o", dir.File("small.dat")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<unsigned char> small = test::ReadFileBytes(dir.File("small.dat"));
  EXPECT_LT(small.size(), edited.size());

  const test::ToolRun diff = test::Tool({"diff", dir.File("edited.dat"), dir.File("small.dat")});
  EXPECT_EQ(diff.status, 0) << diff.out << diff.err;
  const test::ToolRun lint_before = test::Tool({"lint", dir.File("edited.dat")});
  EXPECT_NE(lint_before.out.find("MB116"), std::string::npos) << lint_before.out;
  const test::ToolRun lint_after = test::Tool({"lint", dir.File("small.dat")});
  EXPECT_EQ(lint_after.out.find("MB116"), std::string::npos) << lint_after.out;

  // Compact again: nothing left to drop.
  ASSERT_EQ(test::Tool({"compact", dir.File("small.dat"), "-o", dir.File("again.dat")}).status, 0);
  EXPECT_EQ(test::ReadFileBytes(dir.File("again.dat")), small);

  // An encrypted book comes out encrypted with its password.
  test::WriteFileBytes(dir.File("pw.txt"), std::vector<unsigned char>{'p', 'w'});
  ASSERT_EQ(test::Tool({"encrypt", dir.File("edited.dat"), "--password-file", dir.File("pw.txt"),
                        "-o", dir.File("edited.enc")})
                .status,
            0);
  const test::ToolRun secret = test::Tool({"compact", "-e", "--password-file", dir.File("pw.txt"),
                                           dir.File("edited.enc"), "-o", dir.File("small.enc")});
  ASSERT_EQ(secret.status, 0) << secret.err;
  ASSERT_EQ(test::Tool({"decrypt", "--password-file", dir.File("pw.txt"), dir.File("small.enc"),
                        "-o", dir.File("small2.dat")})
                .status,
            0);
  EXPECT_EQ(test::ReadFileBytes(dir.File("small2.dat")), small);

  const test::ToolRun refused =
      test::Tool({"compact", dir.File("missing.dat"), "-o", dir.File("no.dat")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(dir.Entries().count("no.dat"), 0u);
}

}  // namespace
}  // namespace mybook
