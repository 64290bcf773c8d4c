/*
 * Checks the text, number, date and address routines, for the most part with tables of inputs and
 * expected results. The tables lean on the edges: the 255-character limit, both ends of the 32-bit
 * range, empty text and missing parts. Where a routine reports failure, the output variable starts
 * with a marker value, so a test can tell "set to 0" from "left alone". Clock-dependent routines
 * run under a ScopedClock, which makes their expected text fixed. The tests share no state and can
 * run in any order.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <cstring>

#include "testing/platform_test_util.h"

namespace tarvo {
namespace {

TEST(TextTest, CaseChangesTouchOnlyAsciiLetters) {
  // The characters @, [, ` and { sit directly beside A, Z, a and z in ASCII, so an off-by-one
  // range check would change one of them. The bytes above 0x7F must come back as they are.
  const std::string mixed = "abcXYZ019_\x84\xE4\x8E@[`{";
  EXPECT_EQ(UpperText(mixed), "ABCXYZ019_\x84\xE4\x8E@[`{");
  EXPECT_EQ(LowerText(mixed), "abcxyz019_\x84\xE4\x8E@[`{");
  // Runs through all 256 byte values, including those that are negative where char is signed. The
  // ASCII cases lie 32 apart.
  for (int c = 0; c < 256; ++c) {
    char ch = static_cast<char>(c);
    char expected = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : ch;
    EXPECT_EQ(LowerChar(ch), expected) << c;
  }
  EXPECT_EQ(UnderscoresToBlanks("John_Q__Public"), "John Q  Public");
}

TEST(TextTest, ResultsAreCutAt255) {
  // 300 is beyond the limit, so each result below must lose its tail instead of growing to the
  // requested width or the input's length.
  const std::string long300(300, 'x');
  EXPECT_EQ(UpperText(long300).size(), 255u);
  EXPECT_EQ(FitWidth("a", 300).size(), 255u);
  EXPECT_EQ(PadLeft("a", '0', 400).size(), 255u);
  EXPECT_EQ(PadRight("a", '.', 400).size(), 255u);
  EXPECT_EQ(CenterLine(long300).size(), 255u);
  EXPECT_EQ(CutToMaxString(long300), std::string(255, 'x'));

  // One below the limit: the separator still fits and takes the path to exactly 255. The second
  // call then finds no room and must leave the path as it is.
  std::string path(254, 'p');
  AddTrailingSeparator(path);
  EXPECT_EQ(path.size(), 255u);
  EXPECT_EQ(path.back(), '/');
  AddTrailingSeparator(path);  // already ends in one
  EXPECT_EQ(path.size(), 255u);
}

TEST(TextTest, FileNamePartAndTrailingSeparator) {
  struct Case {
    const char* path;
    const char* name;
    const char* directory;
  } cases[] = {
      {"/home/fido/nodelist.123", "nodelist.123", "/home/fido/"},
      {"C:\\FIDO\\NODELIST.123", "NODELIST.123", "C:\\FIDO\\"},
      {"mixed\\dir/file", "file", "mixed\\dir/"},
      {"dir/", "", "dir/"},
      {"plain", "plain", ""},
      {"", "", ""},
  };
  // Name and directory split the path without loss: joined, directory and name give the path again
  // in each case.
  for (const Case& c : cases) {
    EXPECT_EQ(FileNamePart(c.path), c.name) << c.path;
    EXPECT_EQ(DirectoryPart(c.path), c.directory) << c.path;
  }

  struct Sep {
    const char* in;
    const char* out;
  } seps[] = {
      {"", ""},
      {"/fido", "/fido/"},
      {"/fido/", "/fido/"},
      {"C:\\FIDO\\", "C:\\FIDO\\"},
      // The separator the path is written with: "\\" only for a path with
      // "\\" and no "/".
      {"c:\\mail", "c:\\mail\\"},
      {"mail", "mail/"},
      {"c:\\fido/mail", "c:\\fido/mail/"},
      {"MAIL/IN\\", "MAIL/IN\\"},
  };
  for (const Sep& s : seps) {
    std::string path = s.in;
    AddTrailingSeparator(path);
    EXPECT_EQ(path, s.out) << s.in;
  }
}

TEST(TextTest, FillingAndCutting) {
  // An empty text is not filled with zeros, and a longer one keeps its last two characters, the
  // opposite end from PadLeft below.
  EXPECT_EQ(TwoDigits(""), "");
  EXPECT_EQ(TwoDigits("7"), "07");
  EXPECT_EQ(TwoDigits("12"), "12");
  EXPECT_EQ(TwoDigits("126"), "26");

  EXPECT_EQ(FitWidth("Bulletin Board System With Long Nam", 30), "Bulletin Board System With Lon");
  EXPECT_EQ(FitWidth("", 6), "      ");
  EXPECT_EQ(FitWidth("abc", 3), "abc");

  // 77 characters leave one spare column of 78, and half of it rounds down to no blank. Empty text
  // gives 78 / 2 = 39 blanks, and 80 characters take the early return uncentered.
  EXPECT_EQ(CenterLine(std::string(77, 'x')), std::string(77, 'x'));
  EXPECT_EQ(CenterLine(""), std::string(39, ' '));
  EXPECT_EQ(CenterLine("abcd"), std::string(37, ' ') + "abcd");
  EXPECT_EQ(CenterLine(std::string(80, 'x')), std::string(80, 'x'));

  EXPECT_EQ(PadLeft("12345", '0', 4), "1234");  // cuts on the right
  EXPECT_EQ(PadLeft("7", '0', 3), "007");
  EXPECT_EQ(PadLeft("abc", ' ', 3), "abc");
  EXPECT_EQ(PadRight("12345", '.', 4), "1234");
  EXPECT_EQ(PadRight("7", '.', 3), "7..");
  // Width 0 is valid and gives an empty text.
  EXPECT_EQ(PadRight("", '.', 0), "");

  EXPECT_EQ(StripLeading("  a b  ", ' '), "a b  ");
  EXPECT_EQ(StripTrailing("  a b  ", ' '), "  a b");
  EXPECT_EQ(StripBoth("  a b  ", ' '), "a b");
  // A text made up of the stripped character alone ends up empty. Characters in the middle stay,
  // as the blank in "a b" above shows.
  EXPECT_EQ(StripBoth("0000", '0'), "");
  EXPECT_EQ(StripBoth("", ' '), "");
  EXPECT_EQ(StripBoth("\\dir\\\\", '\\'), "dir");
}

// Both functions must agree on what a word is, so each row checks the count together with the
// words. A lone semicolon is a break and not a word, yet one standing directly before a word is
// returned with it.
TEST(TextTest, Words) {
  struct Case {
    const char* text;
    int count;
    const char* word1;
    const char* word2;
    const char* word3;
  } cases[] = {
      {"AREA TEST", 2, "AREA", "TEST", ""},
      {"AREA;TEST", 2, "AREA", ";TEST", ""},
      {"AREA ;TEST", 2, "AREA", ";TEST", ""},
      {";lead\tx  y", 3, ";lead", "x", "y"},
      {"a;;b", 2, "a", ";b", ""},
      {" \t;; ;", 0, "", "", ""},
      {"", 0, "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WordCount(c.text), c.count) << c.text;
    EXPECT_EQ(NthWord(c.text, 1), c.word1) << c.text;
    EXPECT_EQ(NthWord(c.text, 2), c.word2) << c.text;
    EXPECT_EQ(NthWord(c.text, 3), c.word3) << c.text;
    // Word numbers start at 1; 0 and negative numbers must give an empty text and not the first
    // word.
    EXPECT_EQ(NthWord(c.text, 0), "") << c.text;
    EXPECT_EQ(NthWord(c.text, -1), "") << c.text;
  }
  // The last backslash has index 4, so the position counted from 1 is 5. That leaves 0 free to
  // mean absent.
  EXPECT_EQ(LastCharPos('\\', "C:\\A\\B"), 5u);
  EXPECT_EQ(LastCharPos('x', "abc"), 0u);
  EXPECT_EQ(LastCharPos('a', "a"), 1u);
}

TEST(TextTest, NumberConversion) {
  // The rows just inside and just outside the range come in pairs. The negative side reaches one
  // further, so -2147483648 passes while 2147483648 fails, and the same holds in hexadecimal. Only
  // $ marks hexadecimal: 0x10 fails at the x.
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"0", true, 0},
      {"123", true, 123},
      {"  42", true, 42},
      {"+7", true, 7},
      {"-15", true, -15},
      {"007", true, 7},
      {"$1F", true, 31},
      {"$ff", true, 255},
      {"-$10", true, -16},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"$7FFFFFFF", true, 2147483647},
      {"-$80000000", true, INT32_MIN},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"$80000000", false, 0},
      {"99999999999999999999", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"12 ", false, 0},  // trailing characters must belong to the number
      {"1a", false, 0},
      {"0x10", false, 0},
      {"$1G", false, 0},
      {"\t5", false, 0},
      {"- 5", false, 0},
  };
  for (const Case& c : cases) {
    // Starts with a value no row expects, so a failing conversion that leaves the variable alone
    // would show up: failure has to store 0.
    int32_t value = 12345;
    EXPECT_EQ(TextToLong(c.text, &value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  // TextToInt strips blanks on both sides first and answers 0 on failure.
  EXPECT_EQ(TextToInt("  250  "), 250);
  EXPECT_EQ(TextToInt("-1 "), -1);
  EXPECT_EQ(TextToInt("Hub"), 0);
  EXPECT_EQ(TextToInt(""), 0);

  EXPECT_EQ(LongToText(0), "0");
  EXPECT_EQ(LongToText(-42), "-42");
  EXPECT_EQ(LongToText(INT32_MIN), "-2147483648");
  EXPECT_EQ(LongToText(INT32_MAX), "2147483647");
}

TEST(TextTest, Hexadecimal) {
  // Leading zeros must stay, giving two, four and eight digits for any value.
  EXPECT_EQ(HexByte(0x00), "00");
  EXPECT_EQ(HexByte(0xA5), "A5");
  EXPECT_EQ(HexWord(0x0F1E), "0F1E");
  EXPECT_EQ(HexLong(0), "00000000");
  EXPECT_EQ(HexLong(0xDEADBEEF), "DEADBEEF");
  EXPECT_EQ(LowerText(HexLong(0x0123ABCD)), "0123abcd");
}

// At most n - 1 characters are stored, followed by a zero byte: with n = 6, abcdef is kept as
// abcde and the zero. The comparison uses memcmp because the expected bytes contain zeros, where a
// string comparison would stop.
TEST(TextTest, FixedFields) {
  // TextToFixed at, below and beyond the field size; the rest of the field
  // keeps what it held.
  struct Case {
    const char* text;
    const char* field;  // 6 bytes after the call
  } cases[] = {
      {"", "\0#####"},
      {"abc", "abc\0##"},
      {"abcde", "abcde\0"},
      {"abcdef", "abcde\0"},
      {"abcdefgh", "abcde\0"},
  };
  for (const Case& c : cases) {
    // One byte larger than the size passed on, and filled with #, so both untouched bytes inside
    // the field and a write past its end can be seen.
    uint8_t field[7];
    std::memset(field, '#', sizeof field);
    TextToFixed(c.text, 6, field);
    EXPECT_EQ(0, std::memcmp(field, c.field, 6)) << c.text;
    EXPECT_EQ(field[6], '#') << c.text;  // never beyond n bytes
  }
  // Reading is more generous than writing: a field without a zero byte gives all n characters,
  // otherwise the text ends before the zero. Long fields are still cut at 255.
  const uint8_t full[4] = {'W', 'X', 'Y', 'Z'};
  EXPECT_EQ(FixedToText(full, 4), "WXYZ");
  const uint8_t cut[4] = {'W', 0, 'Y', 'Z'};
  EXPECT_EQ(FixedToText(cut, 4), "W");
  std::vector<uint8_t> big(300, 'q');
  EXPECT_EQ(FixedToText(big.data(), big.size()), std::string(255, 'q'));
}

// The date is in the high 16 bits as year since 1980, month and day, the time in the low 16 as
// hour, minute and half seconds. So year 16 is 1996, and a stored second of 2 reads back as 4; odd
// seconds can't be represented.
TEST(TextTest, PackedDateAndTime) {
  // 1996-12-05 09:07:04
  uint32_t packed = ((16u << 9 | 12u << 5 | 5u) << 16) | (9u << 11 | 7u << 5 | 2u);
  EXPECT_EQ(PackedDateText(packed), "12-05-96");
  EXPECT_EQ(PackedTimeText(packed), "09:07:04");
  // 2026-01-31 23:59:58
  packed = ((46u << 9 | 1u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u);
  EXPECT_EQ(PackedDateText(packed), "01-31-26");
  EXPECT_EQ(PackedTimeText(packed), "23:59:58");
  // Zero is not treated as a missing date: month and day print as 00 and the year as 80, the start
  // of the count.
  EXPECT_EQ(PackedDateText(0), "00-00-80");
  EXPECT_EQ(PackedTimeText(0), "00:00:00");
}

TEST(TextTest, ParseDateText) {
  // The last row shows that the parts are read as signed or hexadecimal numbers: month -1 wraps to
  // 0xFFFF, year -9 becomes 2000 - 9 = 1991, and $F:$A is 15:10. An empty date still gets year
  // 2000, since a missing year counts as 0.
  struct Case {
    const char* date;
    const char* time;
    DateTime want;
  } cases[] = {
      {"12-21-93", "10:17", {1993, 12, 21, 10, 17, 0}},
      {"12/05/96", "09:07:03", {1996, 12, 5, 9, 7, 0}},  // seconds are not taken
      // The two-digit year: 80-99 are 1980-1999, 00-79 from 2000 on.
      {"01-02-80", "00:00", {1980, 1, 2, 0, 0, 0}},
      {"01-02-79", "23:59", {2079, 1, 2, 23, 59, 0}},
      {"01-02-00", "", {2000, 1, 2, 0, 0, 0}},
      // Separators are not looked at; a missing or bad part is 0.
      {"12.21 93", "10h17", {1993, 12, 21, 10, 17, 0}},
      {"12-21", "1", {2000, 12, 21, 1, 0, 0}},
      {"", "", {2000, 0, 0, 0, 0, 0}},
      {"ab-cd-ef", "xx:yy", {2000, 0, 0, 0, 0, 0}},
      {"-1-+2--9", "$F:$A", {1991, 0xFFFF, 2, 15, 10, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDateText(c.date, c.time), c.want) << c.date << " " << c.time;
  }
}

TEST(TextTest, MonthAbbrev) {
  const char* names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(MonthAbbrev(m), names[m - 1]);
  // The values next to both ends of the table and a negative one must give the placeholder, not an
  // element outside the array.
  EXPECT_EQ(MonthAbbrev(0), "???");
  EXPECT_EQ(MonthAbbrev(13), "???");
  EXPECT_EQ(MonthAbbrev(-1), "???");
}

TEST(TextTest, FormatDateTimePictures) {
  const DateTime d{1996, 12, 5, 9, 7, 3};
  struct Case {
    const char* picture;
    const char* text;
  } cases[] = {
      {"DD-MM-YY", "05-12-96"},
      {"YYYY/MM/DD HH:II:SS", "1996/12/05 09:07:03"},
      {"DD NNN YY  HH:II:SS", "05 Dec 96  09:07:03"},
      {"dd.mm.yy", "05.12.96"},         // tokens in any case
      {"Date: dd-nnn-yyyy", "Date: 05-Dec-1996"},  // other characters keep their case
      {"DD/DD", "05/DD"},               // only the first occurrence
      {"no tokens here", "no tokens here"},
      {"", ""},
      {"YY-YYYY", "1996YYY"},           // four digits from the first YY
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(d, c.picture), c.text) << c.picture;

  // Small and oversized parts: year 5 is filled to 0005, and its YY form is taken from that filled
  // text. Day 123 is cut on the right to 12, and month 99 prints as a number but has no name.
  const DateTime early{5, 1, 2, 0, 0, 0};
  EXPECT_EQ(FormatDateTime(early, "YYYY-MM-DD"), "0005-01-02");
  EXPECT_EQ(FormatDateTime(early, "YY"), "05");
  const DateTime odd{2026, 99, 123, 0, 0, 0};
  EXPECT_EQ(FormatDateTime(odd, "DD MM NNN YY"), "12 99 ??? 26");
}

TEST(TextTest, AddressTexts) {
  const FidoAddress boss{2, 280, 0, 0};
  EXPECT_EQ(AddressText(boss), "2:280/0");
  EXPECT_EQ(AddressText4D(boss), "2:280/0.0");
  EXPECT_EQ(AddressText3D(boss), "2:280/0");
  const FidoAddress point{1, 104, 5, 2};
  EXPECT_EQ(AddressText(point), "1:104/5.2");
  EXPECT_EQ(AddressText4D(point), "1:104/5.2");
  EXPECT_EQ(AddressText3D(point), "1:104/5");
  // Parts are stored signed but print unsigned, so -1 must appear as 65535 in all four places.
  const FidoAddress high{-1, -1, -1, -1};
  EXPECT_EQ(AddressText(high), "65535:65535/65535.65535");
  // Only the closing parenthesis belongs to the result. A zero point is dropped, as in
  // AddressText.
  EXPECT_EQ(OriginAddressText(2, 280, 1, 0), "2:280/1)");
  EXPECT_EQ(OriginAddressText(2, 280, 1, 7), "2:280/1.7)");
  EXPECT_EQ(OriginAddressText(-1, 0, -1, -1), "65535:0/65535.65535)");
}

TEST(TextTest, ParseAddress) {
  // The defaults have net 280 and zone 2, so a row with a short text shows which parts were filled
  // in. Failing rows still list a full address: the bad part is 0 and the others are converted as
  // usual.
  const FidoAddress defaults{2, 280, 0, 0};
  struct Case {
    const char* text;
    bool ok;
    FidoAddress address;
  } cases[] = {
      {"1:104/5.2", true, {1, 104, 5, 2}},
      {"104/5", true, {2, 104, 5, 0}},
      {"5", true, {2, 280, 5, 0}},
      {".3", true, {2, 280, 0, 3}},
      {"", true, {2, 280, 0, 0}},
      {"  1 : 104 / 5 . 2  ", true, {1, 104, 5, 2}},
      {"2:280/1@fidonet", true, {2, 280, 1, 0}},
      {"2:280/1.4@fidonet.org", true, {2, 280, 1, 4}},
      {"$10:$FF/$a", true, {16, 255, 10, 0}},
      {"65535:1/1", true, {-1, 1, 1, 0}},  // the low 16 bits
      {"70000:1/1", true, {4464, 1, 1, 0}},
      {"2:280/1.x", true, {2, 280, 1, 0}},  // a bad point is 0 and no error
      {"2:X/1", false, {2, 0, 1, 0}},
      {"Z:280/1", false, {0, 280, 1, 0}},
      {"2:280/abc", false, {2, 280, 0, 0}},
      {":280/1", false, {0, 280, 1, 0}},
      {"2:/1", false, {2, 0, 1, 0}},
      {"1.2/3", false, {2, 0, 3, 0}},
  };
  for (const Case& c : cases) {
    // None of the expected addresses contains a 9, so a part the parser failed to set would be
    // noticed, also when it answers false.
    FidoAddress result{9, 9, 9, 9};
    EXPECT_EQ(ParseAddress(c.text, defaults, &result), c.ok) << c.text;
    EXPECT_EQ(result, c.address) << c.text << " -> " << AddressText4D(result);
  }
  // The point never comes from the defaults.
  FidoAddress result;
  EXPECT_TRUE(ParseAddress("3/4", FidoAddress{1, 2, 3, 4}, &result));
  EXPECT_EQ(result, (FidoAddress{1, 3, 4, 0}));
}

// The typed reading takes a whole address or nothing.
TEST(TextTest, ParseAddressField) {
  // Many failing rows would be accepted by ParseAddress: blanks, signs, $, a domain or a missing
  // zone. Others fail through the split: 1:2/3.4.5 has the point 4.5, which is not all digits, and
  // 2/250:1 has no slash left once the zone 2/250 is cut off.
  struct Case {
    const char* text;
    bool ok;
    FidoAddress address;
  } cases[] = {
      {"2:250/1", true, {2, 250, 1, 0}},
      {"2:250/1.5", true, {2, 250, 1, 5}},
      {"0:0/0.0", true, {0, 0, 0, 0}},  // what a new record holds, as --show prints it
      {"2:65535/65535.65535", true, {2, -1, -1, -1}},  // 16 bits each, shown unsigned
      {"0000002:250/1", true, {2, 250, 1, 0}},
      {"2:250", false, {9, 9, 9, 9}},
      {"2:250/1.51337:3/999", false, {9, 9, 9, 9}},
      {"250/1", false, {9, 9, 9, 9}},
      {"2", false, {9, 9, 9, 9}},
      {"", false, {9, 9, 9, 9}},
      {"2:/1", false, {9, 9, 9, 9}},
      {"2:250/", false, {9, 9, 9, 9}},
      {"2:250/1.", false, {9, 9, 9, 9}},
      {"1:2/3.4.5", false, {9, 9, 9, 9}},
      {"2:65536/1", false, {9, 9, 9, 9}},
      {"2:250/1.99999999999", false, {9, 9, 9, 9}},
      {" 2:250/1", false, {9, 9, 9, 9}},
      {"2:250/1@fidonet", false, {9, 9, 9, 9}},
      {"+2:250/1", false, {9, 9, 9, 9}},
      {"$2:250/1", false, {9, 9, 9, 9}},
      {"2/250:1", false, {9, 9, 9, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Failing rows expect these nines back, which proves that a rejected text changes no part of
    // the address, even when the zone and net before the bad part were fine.
    FidoAddress address{9, 9, 9, 9};
    EXPECT_EQ(ParseAddressField(c.text, &address), c.ok);
    EXPECT_EQ(address, c.address);
  }
  // A zero zone gives empty text although net and node are set. Reading 0:0/0.0 succeeds above, so
  // an address with zone 0 doesn't come back from its field text.
  EXPECT_EQ(AddressFieldText({0, 250, 1, 0}), "");
  EXPECT_EQ(AddressFieldText({2, 250, 1, 0}), "2:250/1");
  EXPECT_EQ(AddressFieldText({2, 250, 1, 5}), "2:250/1.5");
  EXPECT_EQ(AddressFieldText({2, -1, 0, 0}), "2:65535/0");
}

TEST(TextTest, TodayAndNowReadTheClock) {
  {
    // The block ends this clock before the next one is set up, so the two fixed times don't
    // overlap.
    testing_support::ScopedClock clock(1996, 12, 5, 9, 5, 0);
    EXPECT_EQ(TodayText(), "12/05/96");
    EXPECT_EQ(NowText(), "09:05:00");
  }
  {
    testing_support::ScopedClock clock(2026, 3, 17, 23, 59, 7);
    EXPECT_EQ(TodayText(), "03/17/26");  // 126 shown as 26
    EXPECT_EQ(NowText(), "23:59:07");
  }
  // 2000 - 1900 is 100, and the last two digits give 00, the case where a plain two-digit year
  // would go wrong.
  testing_support::ScopedClock clock(2000, 1, 1);
  EXPECT_EQ(TodayText(), "01/01/00");
}

}  // namespace
}  // namespace tarvo
