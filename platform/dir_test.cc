#include "platform/dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/platform_test_util.h"

namespace platform {
namespace {

using testing_support::ScopedCurrentDir;
using testing_support::SetFileTime;
using testing_support::TempDir;
using testing_support::WriteFileText;

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

std::vector<std::string> Search(const std::string& pattern, uint8_t mask) {
  std::vector<std::string> names;
  DirSearch search;
  DirEntry e;
  for (uint16_t rc = search.First(pattern, mask, &e); rc == 0; rc = search.Next(&e)) {
    names.push_back(e.name);
  }
  return names;
}

TEST(ResolveCaseTest, UpperCasedPathFindsTheFileAsItIsOnDisk) {
  TempDir tmp;
  ASSERT_EQ(0, MakeDirectory(tmp.File("nodelist")));
  WriteFileText(tmp.File("nodelist/nodelist.123"), "x");
  // Every component typed in upper case, the temporary directory's too.
  EXPECT_EQ(tmp.File("nodelist/nodelist.123"), ResolveCase(Upper(tmp.File("nodelist/nodelist.123"))));
  EXPECT_EQ(tmp.File("nodelist/"), ResolveCase(Upper(tmp.File("nodelist/"))));

  ScopedCurrentDir cwd(tmp.path());
  EXPECT_EQ("nodelist/nodelist.123", ResolveCase("NODELIST\\NODELIST.123"));
  EXPECT_EQ("./nodelist/nodelist.123", ResolveCase("./NodeList/NODELIST.123"));
}

TEST(ResolveCaseTest, ExactMatchWinsThenFirstVariantInByteOrder) {
  TempDir tmp;
  // Long names are looked for in a listing, names of a few letters by
  // trying their case variants: both give the same answer.
  for (const char* name : {"nodelist.txt", "Nodelist.txt", "NODELIST.TXT", "12.msg", "12.Msg",
                           "12.mSG", "7.msg", "7.mSg"}) {
    WriteFileText(tmp.File(name), name);
  }
  struct Case {
    const char* asked;
    const char* found;
  } cases[] = {
      {"nodelist.txt", "nodelist.txt"},
      {"Nodelist.txt", "Nodelist.txt"},
      {"NODELIST.TXT", "NODELIST.TXT"},
      {"NodeList.Txt", "NODELIST.TXT"},  // 'N' < 'n', 'O' < 'o'
      {"12.mSG", "12.mSG"},
      {"12.MSG", "12.Msg"},
      {"12.msG", "12.Msg"},
      {"7.MSG", "7.mSg"},
      {"7.MSGX", "7.MSGX"},  // no variant: as written
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tmp.File(c.found), ResolveCase(tmp.File(c.asked))) << c.asked;
  }
}

TEST(ResolveCaseTest, MissingComponentsStayAsWritten) {
  TempDir tmp;
  ASSERT_EQ(0, MakeDirectory(tmp.File("mail")));
  EXPECT_EQ(tmp.File("mail/NEW.MSG"), ResolveCase(tmp.File("MAIL/NEW.MSG")));
  EXPECT_EQ(tmp.File("Missing/mail"), ResolveCase(tmp.File("Missing/mail")));
  EXPECT_EQ("", ResolveCase(""));
}

TEST(DirSearchTest, WildcardsFollowDosRules) {
  TempDir tmp;
  for (const char* name : {"NODELIST", "nodelist.123", "NODELIST2.1", "nodelist.a.b", "readme"}) {
    WriteFileText(tmp.File(name), "x");
  }
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"NODELIST.*", {"NODELIST", "nodelist.123", "nodelist.a.b"}},
      {"nodelist.???", {"nodelist.123", "nodelist.a.b"}},
      {"NODELIST.1?3", {"nodelist.123"}},
      {"*.1*", {"NODELIST2.1", "nodelist.123"}},
      {"NODELIST?.*", {"NODELIST2.1"}},
      {"*", {"NODELIST", "NODELIST2.1", "nodelist.123", "nodelist.a.b", "readme"}},
      {"*.*", {"NODELIST", "NODELIST2.1", "nodelist.123", "nodelist.a.b", "readme"}},
      {"NODELIST.123", {"nodelist.123"}},
      {"*.", {}},
      {"X*", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.names, Search(tmp.File(c.pattern), kAttrAll)) << c.pattern;
  }
  // The directory part resolves without regard to case as well.
  EXPECT_EQ(std::vector<std::string>{"readme"}, Search(Upper(tmp.File("read*")), kAttrAll));
}

TEST(ListFileNamesTest, FindsWhatAPlainFileSearchFinds) {
  TempDir tmp;
  for (const char* name : {"1.msg", "2.MSG", "7A.msg", ".5.msg", "notes.txt"}) {
    WriteFileText(tmp.File(name), "x");
  }
  ASSERT_EQ(0, MakeDirectory(tmp.File("3.msg")));
  ASSERT_EQ(0, symlink("1.msg", tmp.File("4.msg").c_str()));
  ASSERT_EQ(0, symlink("nowhere", tmp.File("6.msg").c_str()));
  ASSERT_EQ(0, mkfifo(tmp.File("8.msg").c_str(), 0600));
  for (const std::string pattern : {"*.MSG", "*.msg", "*", "?.msg", "*.txt"}) {
    std::vector<std::string> names;
    ASSERT_EQ(0, ListFileNames(Upper(tmp.path()) + "/" + pattern, &names)) << pattern;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(Search(tmp.File(pattern), kAttrReadOnly | kAttrArchive), names) << pattern;
  }
  // Plain files and links to them; no directory, hidden name, dangling link or pipe.
  EXPECT_EQ((std::vector<std::string>{"1.msg", "2.MSG", "4.msg", "7A.msg"}),
            Search(tmp.File("*.MSG"), kAttrReadOnly | kAttrArchive));
  std::vector<std::string> names{"stale"};
  EXPECT_EQ(3, ListFileNames(tmp.File("nowhere/*"), &names));
  EXPECT_TRUE(names.empty());
}

TEST(DirSearchTest, DotEntriesAreNeverReturned) {
  TempDir tmp;
  WriteFileText(tmp.File(".profile"), "x");
  EXPECT_EQ(std::vector<std::string>{".profile"}, Search(tmp.File(".*"), kAttrAll));
  EXPECT_EQ(std::vector<std::string>{".profile"}, Search(tmp.File("*"), kAttrAll));
  EXPECT_TRUE(Search(tmp.File("."), kAttrAll).empty());
  EXPECT_TRUE(Search(tmp.File(".."), kAttrAll).empty());
}

TEST(DirSearchTest, AttributesAndMasks) {
  TempDir tmp;
  WriteFileText(tmp.File("plain.txt"), "12345");
  WriteFileText(tmp.File("ro.txt"), "1");
  ASSERT_EQ(0, chmod(tmp.File("ro.txt").c_str(), 0444));
  WriteFileText(tmp.File(".hidden"), "1");
  ASSERT_EQ(0, MakeDirectory(tmp.File("sub")));
  ASSERT_EQ(0, MakeDirectory(tmp.File(".git")));

  struct Case {
    uint8_t mask;
    std::vector<std::string> names;
  } cases[] = {
      {0, {"plain.txt", "ro.txt"}},
      {kAttrReadOnly | kAttrArchive, {"plain.txt", "ro.txt"}},
      {kAttrHidden, {".hidden", "plain.txt", "ro.txt"}},
      {kAttrDirectory, {"plain.txt", "ro.txt", "sub"}},
      {kAttrHidden | kAttrDirectory, {".git", ".hidden", "plain.txt", "ro.txt", "sub"}},
      {kAttrAll, {".git", ".hidden", "plain.txt", "ro.txt", "sub"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.names, Search(tmp.File("*"), c.mask)) << int{c.mask};
  }

  struct Attr {
    const char* name;
    uint8_t attr;
    uint32_t size;
  } attrs[] = {
      {"plain.txt", kAttrArchive, 5},
      {"ro.txt", kAttrArchive | kAttrReadOnly, 1},
      {".hidden", kAttrArchive | kAttrHidden, 1},
      {"sub", kAttrDirectory, 0},  // a directory entry has no size
      {".git", kAttrDirectory | kAttrHidden, 0},
  };
  for (const Attr& a : attrs) {
    DirSearch search;
    DirEntry e;
    ASSERT_EQ(0, search.First(tmp.File(a.name), kAttrAll, &e)) << a.name;
    EXPECT_EQ(a.name, e.name);
    EXPECT_EQ(a.attr, e.attr) << a.name;
    EXPECT_EQ(a.size, e.size) << a.name;
  }
}

TEST(DirSearchTest, PackedTimeStampsOfModificationTimes) {
  TempDir tmp;
  struct Case {
    int year, month, day, hour, minute, second;
    uint32_t packed;
  } cases[] = {
      {1996, 12, 5, 9, 7, 3, 0x218548E1},   // seconds are halved
      {1980, 1, 1, 0, 0, 0, 0x00210000},
      {1979, 12, 31, 23, 59, 59, 0x00210000},  // before 1980: the earliest
      {1970, 1, 2, 12, 0, 0, 0x00210000},
      {2026, 2, 28, 18, 30, 58, 0x5C5C93DD},
      {2107, 12, 31, 23, 59, 59, 0xFF9FBF7D},
      {2150, 6, 1, 0, 0, 0, 0xFF9FBF7D},  // after 2107: the largest
  };
  for (const Case& c : cases) {
    WriteFileText(tmp.File("f"), "x");
    SetFileTime(tmp.File("f"), c.year, c.month, c.day, c.hour, c.minute, c.second);
    DirSearch search;
    DirEntry e;
    ASSERT_EQ(0, search.First(tmp.File("F"), 0, &e));
    EXPECT_EQ(c.packed, e.time) << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(DirSearchTest, ErrorsAndEnd) {
  TempDir tmp;
  WriteFileText(tmp.File("one"), "x");
  DirSearch search;
  DirEntry e;
  EXPECT_EQ(3, search.First(tmp.File("nowhere/*"), kAttrAll, &e));
  EXPECT_EQ(3, search.First(tmp.File("one/*"), kAttrAll, &e));  // a file is no directory
  EXPECT_EQ(18, search.First(tmp.File("two*"), kAttrAll, &e));
  EXPECT_EQ(18, search.First(tmp.File("two"), kAttrAll, &e));
  ASSERT_EQ(0, search.First(tmp.File("*"), kAttrAll, &e));
  EXPECT_EQ(18, search.Next(&e));
  EXPECT_EQ(18, search.Next(&e));

  ScopedCurrentDir cwd(tmp.path());
  ASSERT_EQ(0, search.First("O*", 0, &e));  // no directory part: the current one
  EXPECT_EQ("one", e.name);
}

TEST(FullPathTest, AbsoluteAndTextual) {
  TempDir tmp;
  ScopedCurrentDir cwd(tmp.path());
  struct Case {
    std::string in, out;
  } cases[] = {
      {"/a/b/../c", "/a/c"},
      {"/a/./b/", "/a/b/"},
      {"/..", "/"},
      {"/", "/"},
      {"\\mail\\net\\", "/mail/net/"},
      {"//a//b", "/a/b"},
      {"x/y", tmp.path() + "/x/y"},
      {"../x", FullPath(tmp.path() + "/..") + "/x"},
      {"", tmp.path()},
      {".", tmp.path()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.out, FullPath(c.in)) << c.in;
  }
}

TEST(DirectoryTest, MakeChangeAndCurrent) {
  TempDir tmp;
  EXPECT_EQ(0, MakeDirectory(tmp.File("Mail")));
  EXPECT_EQ(5, MakeDirectory(tmp.File("MAIL")));  // exists already, in another case
  EXPECT_EQ(3, MakeDirectory(tmp.File("none/sub")));
  EXPECT_EQ(0, MakeDirectory(tmp.File("MAIL/Net")));  // made inside the existing "Mail"
  EXPECT_TRUE(testing_support::FileExistsExactly(tmp.File("Mail/Net")));

  std::string before = CurrentDirectory();
  EXPECT_EQ(0, ChangeDirectory(Upper(tmp.File("mail/net"))));
  EXPECT_EQ(tmp.File("Mail/Net"), CurrentDirectory());
  EXPECT_EQ(3, ChangeDirectory(tmp.File("none")));
  EXPECT_EQ(0, ChangeDirectory(before));
}

}  // namespace
}  // namespace platform
