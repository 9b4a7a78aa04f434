// html_safety_test.cpp: without unsafe output, hostile Markdown yields no raw HTML and no
// script-capable URL.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "examples.h"
#include "vellix.h"

namespace {

// This copy and the one in the render tests both sit in unnamed namespaces, so they don't clash
// when linked together.
std::string md_to_html(const std::string &md, int options = VELLIX_OPT_DEFAULT) {
  char *s = vellix_markdown_to_html(md.data(), md.size(), options);
  std::string out(s);
  std::free(s);
  return out;
}

// Decodes the character references that can appear in an attribute value,
// so the check sees the URL a browser would see.
std::string decode_attr(const std::string &v) {
  // Works in a single pass and doesn't decode its own output again: "&amp;#106;" becomes "&#106;",
  // not "j".
  std::string out;
  for (size_t i = 0; i < v.size(); i++) {
    if (v[i] != '&') {
      out += v[i];
      continue;
    }
    // Without a later semicolon nothing can be decoded, so the ampersand is kept as plain text.
    size_t semi = v.find(';', i);
    if (semi == std::string::npos) {
      out += v[i];
      continue;
    }
    // The name lies strictly between the ampersand and the semicolon. For "&lt;" at 0 the
    // semicolon is at 3, so two characters are taken from 1, giving "lt".
    std::string ent = v.substr(i + 1, semi - i - 1);
    long code = -1;
    if (ent == "amp")
      code = '&';
    else if (ent == "quot")
      code = '"';
    else if (ent == "lt")
      code = '<';
    else if (ent == "gt")
      code = '>';
    else if (ent.size() > 2 && (ent[1] == 'x' || ent[1] == 'X') && ent[0] == '#')
      code = std::strtol(ent.c_str() + 2, nullptr, 16);
    else if (ent.size() > 1 && ent[0] == '#')
      code = std::strtol(ent.c_str() + 1, nullptr, 10);
    // An unknown name leaves code at -1, and values above 0x7F don't fit the ASCII prefixes
    // compared later. In both cases only the ampersand is copied, and the loop goes on to copy the
    // rest as ordinary characters.
    if (code < 0 || code > 0x7F) {
      out += v[i];
      continue;
    }
    out += static_cast<char>(code);
    // Moves to the semicolon, and the loop's own increment then steps past it.
    i = semi;
  }
  return out;
}

// How browsers read a URL's scheme: leading C0 controls and spaces dropped,
// tabs and line ends removed anywhere, case ignored.
std::string url_scheme_and_rest(const std::string &url) {
  std::string u;
  size_t i = 0;
  while (i < url.size() && static_cast<unsigned char>(url[i]) <= 0x20) i++;
  // Works on what follows the leading blanks, so " JAVA\tSCRIPT:x" comes out as "javascript:x".
  // The cast to unsigned char is needed because tolower is undefined for negative values.
  for (; i < url.size(); i++)
    if (url[i] != '\t' && url[i] != '\n' && url[i] != '\r')
      u += static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
  return u;
}

// Decoding has to come before normalising: "JAVA&#x09;SCRIPT:x" holds a tab only once its
// reference is decoded, and only then can the tab be dropped to reveal the scheme.
bool script_capable(const std::string &attr_value) {
  std::string u = url_scheme_and_rest(decode_attr(attr_value));
  const char *bad[] = {"javascript:", "vbscript:", "file:", "livescript:"};
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  // "/javascript:x" doesn't match, because its scheme-like part follows a slash.
  for (const char *b : bad)
    if (u.rfind(b, 0) == 0) return true;
  // A data URL counts as script-capable unless it starts with one of four image types. SVG isn't
  // among them, since such an image can contain script.
  if (u.rfind("data:", 0) == 0) {
    const char *images[] = {"data:image/png", "data:image/gif", "data:image/jpeg",
                            "data:image/webp"};
    for (const char *img : images)
      if (u.rfind(img, 0) == 0) return false;
    return true;
  }
  return false;
}

// Checks that every tag in the output is one the renderer itself writes,
// with only its own attributes, double-quoted values that cannot break out,
// and no script-capable destination. Returns a description of the first
// problem, or "" when the output is safe.
std::string unsafe_part(const std::string &html) {
  static const char *const tags[] = {"p",  "em", "strong", "a",          "img", "code", "pre",
                                     "ul", "ol", "li",     "blockquote", "h1",  "h2",   "h3",
                                     "h4", "h5", "h6",     "hr",         "br"};
  static const char *const attrs[] = {"href",  "src",   "alt",           "title",
                                      "class", "start", "data-sourcepos"};
  const std::string omitted = "<!-- raw HTML omitted -->";
  size_t i = 0;
  while ((i = html.find('<', i)) != std::string::npos) {
    // The placeholder must be skipped before tags are read, or its "<!" would be reported as a tag
    // with an empty name.
    if (html.compare(i, omitted.size(), omitted) == 0) {
      i += omitted.size();
      continue;
    }
    size_t j = i + 1;
    bool closing = j < html.size() && html[j] == '/';
    if (closing) j++;
    size_t name_start = j;
    while (j < html.size() && std::isalnum(static_cast<unsigned char>(html[j]))) j++;
    std::string name = html.substr(name_start, j - name_start);
    bool known = false;
    for (const char *t : tags) known = known || name == t;
    // An empty name ends up here too, so a "<" that isn't followed by a letter or digit is
    // reported as well.
    if (!known) return "unknown tag at " + html.substr(i, 40);
    // Closing tags skip this loop, so anything between their name and the ">" is caught by the
    // final check.
    while (!closing && j < html.size() && html[j] == ' ') {
      j++;
      // For a tag such as <br /> this leaves j on the slash, where the check after the loop
      // expects it.
      if (html.compare(j, 2, "/>") == 0) break;
      size_t an = j;
      while (j < html.size() && html[j] != '=' && html[j] != '>' && html[j] != ' ') j++;
      std::string attr = html.substr(an, j - an);
      bool ok = false;
      for (const char *a : attrs) ok = ok || attr == a;
      // Requires =" directly after the name, which turns down unquoted values and names without a
      // value.
      if (!ok || html.compare(j, 2, "=\"") != 0) return "attribute '" + attr + "' in " + name;
      // The value ends at the next double quote. If a quote in the text had ended it early, what
      // follows would be read as a further attribute: alt="a" b="c" is reported for b.
      size_t vs = j + 2, ve = html.find('"', vs);
      if (ve == std::string::npos) return "unterminated attribute in " + name;
      std::string value = html.substr(vs, ve - vs);
      if (value.find_first_of("<>") != std::string::npos) return "markup inside " + attr;
      // Only destinations are tested for a scheme, because a title or alt text may mention
      // javascript: as plain words.
      if ((attr == "href" || attr == "src") && script_capable(value))
        return "script-capable " + attr + "=\"" + value + "\"";
      j = ve + 1;
    }
    // Catches leftovers after the name or the last value, such as an attribute that follows a
    // closing quote without a space.
    if (html.compare(j, 1, ">") != 0 && html.compare(j, 2, "/>") != 0)
      return "malformed tag at " + html.substr(i, 40);
    // Resumes at the end of the tag, so the next search finds the first "<" after it.
    i = j;
  }
  return "";
}

TEST(HtmlSafety, CheckerRecognisesUnsafeMarkup) {
  // The checker itself must catch what it is there to catch.
  const char *bad[] = {
      "<p><script>x</script></p>",           "<img src=\"x\" onerror=\"y\" />",
      "<a href=\"javascript:x\">",           "<a href=\"JAVA&#x09;SCRIPT:x\">",
      "<a href=\"&#106;avascript:x\">",      "<a href=\" data:text/html,x\">",
      "<img src=\"x\" alt=\"a\" b=\"c\" />",
  };
  // Each row breaks a different rule: an unknown tag, an extra attribute, or a scheme hidden by
  // case, by a reference or by a leading space.
  for (const char *b : bad) EXPECT_NE(unsafe_part(b), "") << b;
  // The counterpart to the loop above, since a checker that complained about everything would pass
  // that loop. It covers an escaped quote in a title, the placeholder and an allowed image type.
  EXPECT_EQ(unsafe_part("<p><a href=\"/x\" title=\"&quot;\">t</a><!-- raw HTML omitted --></p>\n"
                        "<img src=\"data:image/png;x\" alt=\"\" />"),
            "");
}

TEST(HtmlSafety, HostileMarkdownIsDefused) {
  const char *hostile[] = {
      // Raw HTML: blocks and inline tags with handlers, scripts, styles.
      "<img src=x onerror=alert(1)>\n",
      "a <img src=x onerror=alert(1)> b\n",
      "<script>alert(1)</script>\n",
      "x <script>alert(1)</script>\n",
      "<style>body{display:none}</style>\n",
      "<div onclick=\"alert(1)\">\n\n*x*\n</div>\n",
      "<iframe src=javascript:alert(1)></iframe>\n",
      "<a href=\"javascript:alert(1)\">x</a>\n",
      "p <a href=\"x\" onmouseover=alert(1)>x</a>\n",
      "<!-- c --> <?php x ?> <!DOCTYPE html> <![CDATA[ <script> ]]>\n",
      "> <svg onload=alert(1)>\n",
      "- <body onload=alert(1)>\n",
      // Script-capable destinations, plain, mixed-case, entity-encoded, bracketed.
      "[x](javascript:alert(1))\n",
      "[x](JaVaScRiPt:alert(1))\n",
      "[x](&#106;avascript:alert(1))\n",
      "[x](&#x6A;&#x61;vascript&#58;alert(1))\n",
      "[x](javascript&colon;alert(1))\n",
      "[x](java&#x09;script:alert(1))\n",
      "[x](<java\tscript:alert(1)>)\n",
      "[x](< javascript:alert(1)>)\n",
      "[x](<&#1;javascript:alert(1)>)\n",
      "[x](&#32;javascript:alert(1))\n",
      "[x](\\javascript:alert(1))\n",
      "[x](vbscript:msgbox(1))\n",
      "[x](VBScript:msgbox(1))\n",
      "[x](file:///etc/passwd)\n",
      "[x](data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==)\n",
      "![x](data:image/svg+xml,<svg/onload=alert(1)>)\n",
      "![x](DATA:text/html,x)\n",
      "<javascript:alert(1)>\n",
      "<JAVASCRIPT:alert(1)>\n",
      "<vbscript:x>\n",
      // Reference definitions with such destinations.
      "[x][r]\n\n[r]: javascript:alert(1)\n",
      "[r]\n\n[r]: <vbscript:msgbox(1)> \"t\"\n",
      "![r]\n\n[r]: &#x6A;avascript:alert(1)\n",
      "[R][]\n\n[r]: data:text/html,x 't'\n",
      // Titles, alt texts, destinations and info strings that try to break out.
      "[x](/u \"a\\\" onmouseover=\\\"alert(1)\")\n",
      "[x](/u 'a\" onmouseover=\"alert(1)')\n",
      "[x](/u (\"><script>alert(1)</script>))\n",
      "[x](/u\"onmouseover=\"alert(1))\n",
      "[x](/u'onmouseover='alert(1))\n",
      "[x][r]\n\n[r]: /u \"&quot; onclick=&quot;alert(1)\"\n",
      "![a\" onerror=\"alert(1)](/i)\n",
      "![<img src=x onerror=alert(1)>](/i)\n",
      "![&quot; onerror=&quot;alert(1)](/i \"&#34;><script>\")\n",
      "![*a*\" `b\"` <b x=\"1\">](/i)\n",
      "``` \"onclick=\"alert(1)\nx\n```\n",
      "~~~ &quot;><script>\nx\n~~~\n",
      "`<script>alert(1)</script>`\n",
      "&lt;script&gt;alert(1)&lt;/script&gt;\n",
      "\\<script>alert(1)\\</script>\n",
  };
  for (const char *md : hostile) {
    // The second set adds data-sourcepos attributes, which the checker has to accept, and runs the
    // same inputs through smart punctuation.
    for (int opts : {VELLIX_OPT_DEFAULT, VELLIX_OPT_SOURCEPOS | VELLIX_OPT_SMART_PUNCT}) {
      std::string html = md_to_html(md, opts);
      // An empty description means that no problem was found. The message shows the source and the
      // output, since the description quotes only a part.
      EXPECT_EQ(unsafe_part(html), "") << "markdown: " << md << "\nhtml: " << html;
    }
  }
}

TEST(HtmlSafety, SafeDestinationsAreKept) {
  // Suppression must not hit ordinary or image-data destinations.
  struct keep_case {
    const char *md;
    const char *want;
  };
  // "javascripts.html" shares the letters but has no colon after them, and "mailbox:" is a scheme
  // that isn't on the list, so both are kept. The last two rows are the contrast: the tag and its
  // text stay and only the destination is emptied.
  const keep_case cases[] = {
      {"[x](https://a.example/p?q=1)", "<p><a href=\"https://a.example/p?q=1\">x</a></p>\n"},
      {"[x](javascripts.html)", "<p><a href=\"javascripts.html\">x</a></p>\n"},
      {"[x](/javascript:x)", "<p><a href=\"/javascript:x\">x</a></p>\n"},
      {"![x](data:image/png;base64,iVBO)",
       "<p><img src=\"data:image/png;base64,iVBO\" alt=\"x\" /></p>\n"},
      {"[x](mailbox:x)", "<p><a href=\"mailbox:x\">x</a></p>\n"},
      {"[x](javascript:alert(1))", "<p><a href=\"\">x</a></p>\n"},
      {"![x](data:image/svg+xml,x)", "<p><img src=\"\" alt=\"x\" /></p>\n"},
  };
  for (const keep_case &c : cases) EXPECT_EQ(md_to_html(c.md), c.want) << c.md;
}

TEST(HtmlSafety, AllowUnsafeCopiesRawHtmlAndDestinations) {
  EXPECT_EQ(md_to_html("<script>alert(1)</script>\n", VELLIX_OPT_ALLOW_UNSAFE),
            "<script>alert(1)</script>\n");
  EXPECT_EQ(md_to_html("a <b onclick=x>b</b>", VELLIX_OPT_ALLOW_UNSAFE),
            "<p>a <b onclick=x>b</b></p>\n");
  // The destination keeps its mixed case, so lower-casing may serve the comparison but must not
  // reach the output.
  EXPECT_EQ(md_to_html("[x](JaVaScRiPt:alert(1))", VELLIX_OPT_ALLOW_UNSAFE),
            "<p><a href=\"JaVaScRiPt:alert(1)\">x</a></p>\n");
  EXPECT_EQ(md_to_html("![x](vbscript:y)", VELLIX_OPT_ALLOW_UNSAFE),
            "<p><img src=\"vbscript:y\" alt=\"x\" /></p>\n");
}

TEST(HtmlSafety, NoConformanceExampleLeaksMarkup) {
  // The examples are full of raw HTML and odd destinations; with the default
  // options none of it may reach the output.
  for (const vellix_test::example &ex : vellix_test::conformance_examples()) {
    std::string html = md_to_html(ex.markdown);
    // Only the absence of leaks is tested here, not the expected HTML of the example. The number
    // in the message tells which one failed.
    EXPECT_EQ(unsafe_part(html), "") << "example " << ex.number << "\n" << html;
  }
}

}  // namespace
