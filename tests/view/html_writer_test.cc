#include "view/html_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The part of the page between <body> and </body>.
std::string Body(const std::string& page) {
  std::size_t start = page.find("<body>\n");
  std::size_t end = page.find("</body>");
  if (start == std::string::npos || end == std::string::npos) return "(no body) " + page;
  start += 7;
  return page.substr(start, end - start);
}

struct HtmlCase {
  std::string bulletin;
  std::string expected_body;
};

TEST(HtmlWriterTest, WritesScreensAsEscapedPreformattedText) {
  const HtmlCase cases[] = {
      {"", "<pre class=\"screen\">\n</pre>\n"},
      {"Hi\r\n", "<pre class=\"screen\">\nHi\n</pre>\n"},
      // The first row is empty: the line end after <pre> keeps it.
      {"@CLS@@MOREON@\r\nA", "<pre class=\"screen\">\n\nA\n</pre>\n"},
      // Light grey on black needs no span; other colours do.
      {"a@X0Bbc@X1Fd@X07e",
       "<pre class=\"screen\">\na<span class=\"fB b0\">bc</span>"
       "<span class=\"fF b1\">d</span>e\n</pre>\n"},
      // Backgrounds 8 to F: the character blinks on the base colour.
      {"@X8E*", "<pre class=\"screen\">\n<span class=\"fE b0 k\">*</span>\n</pre>\n"},
      {"@X87*@X07*", "<pre class=\"screen\">\n<span class=\"f7 b0 k\">*</span>*\n</pre>\n"},
      // Every character escaped: markup characters, and all outside ASCII.
      {"<a href=\"x\">&'</a>",
       "<pre class=\"screen\">\n&lt;a href=&quot;x&quot;&gt;&amp;&#39;&lt;/a&gt;\n</pre>\n"},
      {std::string("\xC4\x01\0\x7F\xFF", 5),
       "<pre class=\"screen\">\n&#x2500;&#x263A; &#x2302;&#x00A0;\n</pre>\n"},
      // @CLS@ after text parts the screens with a rule.
      {"A@CLS@B\r\n@CLS@",
       "<pre class=\"screen\">\nA\n</pre>\n<hr>\n<pre class=\"screen\">\nB\n</pre>\n"
       "<hr>\n<pre class=\"screen\">\n</pre>\n"},
  };
  for (const HtmlCase& c : cases) {
    EXPECT_EQ(Body(WriteHtml(ShowBulletin(c.bulletin))), c.expected_body) << c.bulletin;
  }
}

// In iCE colour the same codes give bright backgrounds that do not blink.
TEST(HtmlWriterTest, IceColourShowsBrightBackgrounds) {
  const HtmlCase cases[] = {
      {"@X8E*", "<pre class=\"screen\">\n<span class=\"fE b8\">*</span>\n</pre>\n"},
      {"@X87*@X07*", "<pre class=\"screen\">\n<span class=\"f7 b8\">*</span>*\n</pre>\n"},
  };
  for (const HtmlCase& c : cases) {
    EXPECT_EQ(Body(WriteHtml(ShowBulletin(c.bulletin), BackgroundMode::kIce)), c.expected_body)
        << c.bulletin;
  }
  // The blinking is a CSS animation of the page itself: no script.
  std::string page = WriteHtml(ShowBulletin("@X8F*"));
  EXPECT_NE(page.find("span.k { animation: blink 1s step-end infinite; }"), std::string::npos);
  EXPECT_NE(page.find("@keyframes blink { 50% { color: transparent; } }"), std::string::npos);
}

TEST(HtmlWriterTest, PageIsSelfContainedAscii) {
  std::string bulletin;
  for (int i = 0; i < 256; ++i) bulletin += static_cast<char>(i);
  std::string page = WriteHtml(ShowBulletin(bulletin + "@X1F@CLS@x"));
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  const std::string tail = "</body>\n</html>\n";
  EXPECT_EQ(page.substr(page.size() - tail.size()), tail);
  for (const char* banned : {"<script", "<link", "<img", "src=", "url(", "@import", "http"}) {
    EXPECT_EQ(page.find(banned), std::string::npos) << banned;
  }
  for (char c : page) {
    unsigned char byte = static_cast<unsigned char>(c);
    ASSERT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7F)) << "byte " << int{byte};
  }
}

TEST(HtmlWriterTest, StylesCarryThePalettesExactColours) {
  std::string page = WriteHtml(ShowBulletin(""));
  for (const char* rule :
       {"background: #000000;", "color: #AAAAAA;", ".f0 { color: #000000; }",
        ".f6 { color: #AA5500; }", ".fA { color: #55FF55; }", ".fB { color: #55FFFF; }",
        ".fF { color: #FFFFFF; }", ".b1 { background-color: #0000AA; }",
        ".b8 { background-color: #555555; }", ".bE { background-color: #FFFF55; }",
        "width: 80ch;", "font-size: 16px; line-height: 20px;"}) {
    EXPECT_NE(page.find(rule), std::string::npos) << rule;
  }
}

}  // namespace
