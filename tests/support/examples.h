// examples.h: loads the CommonMark 0.30 conformance examples from their JSON file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "text.h"
#include "utf8_of.h"

namespace vellix_test {

// Members missing from the JSON object keep their defaults: empty strings and number 0.
struct example {
  std::string markdown;
  std::string html;
  std::string section;
  int number = 0;
};

namespace detail {

// Just enough JSON for the examples file: an array of flat objects whose
// values are strings or integers. Returns false on anything else.
class json_reader {
 public:
  explicit json_reader(const std::string &text) : s_(text) {}

  // Examples read before a failure stay in out, so the caller has to discard them. A comma commits
  // to another object, which makes a trailing comma before ']' an error.
  bool read_examples(std::vector<example> &out) {
    skip_ws();
    if (!eat('[')) return false;
    skip_ws();
    if (eat(']')) return true;
    do {
      example ex;
      if (!read_object(ex)) return false;
      out.push_back(std::move(ex));
      skip_ws();
    } while (eat(','));
    return eat(']');
  }

 private:
  bool read_object(example &ex) {
    skip_ws();
    if (!eat('{')) return false;
    do {
      skip_ws();
      // Declared inside the loop so that both start empty for each member, as read_string and the
      // digit loop only append.
      std::string key, value;
      if (!read_string(key)) return false;
      skip_ws();
      if (!eat(':')) return false;
      skip_ws();
      if (peek() == '"') {
        if (!read_string(value)) return false;
      } else {
        // Stops at the first character that is neither a digit nor '-': 12.5 gives "12", and the
        // ".5" left over then fails the check for '}'.
        while (i_ < s_.size() && (isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '-'))
          value += s_[i_++];
      }
      // Members with other keys are read past and dropped.
      if (key == "markdown")
        ex.markdown = value;
      else if (key == "html")
        ex.html = value;
      else if (key == "section")
        ex.section = value;
      else if (key == "number")
        ex.number = std::stoi(value);
      skip_ws();
    } while (eat(','));
    return eat('}');
  }

  bool read_string(std::string &out) {
    if (!eat('"')) return false;
    while (i_ < s_.size() && s_[i_] != '"') {
      char c = s_[i_++];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) return false;
      char e = s_[i_++];
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          if (i_ + 4 > s_.size()) return false;
          unsigned cp = std::stoul(s_.substr(i_, 4), nullptr, 16);
          i_ += 4;
          if (cp >= 0xD800 && cp < 0xDC00 && s_.compare(i_, 2, "\\u") == 0) {
            unsigned lo = std::stoul(s_.substr(i_ + 2, 4), nullptr, 16);
            i_ += 6;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          vellix_test::append_utf8(out, cp);
          break;
        }
        // Quote, backslash and slash stand for themselves after a backslash.
        default:
          out += e;
          break;
      }
    }
    // The loop also ends when the text runs out, and then this fails.
    return eat('"');
  }

  void skip_ws() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t'))
      i_++;
  }
  // Gives 0 at the end of the text, so eat fails there for every character the reader asks for,
  // with no bounds check of its own.
  char peek() const { return i_ < s_.size() ? s_[i_] : 0; }
  bool eat(char c) {
    if (peek() != c) return false;
    i_++;
    return true;
  }

  // Held by reference, so the text must outlive the reader, as the local in load_examples does.
  const std::string &s_;
  size_t i_ = 0;
};

}  // namespace detail

// The examples in file order; empty if the file is missing or malformed.
inline std::vector<example> load_examples(const std::string &path) {
  std::vector<example> out;
  std::string text = read_file(path);
  // Clearing drops the examples read before the malformed spot, so callers get the whole file or
  // nothing.
  if (text.empty() || !detail::json_reader(text).read_examples(out)) out.clear();
  return out;
}

#ifdef VELLIX_TEST_DATA
inline const std::vector<example> &conformance_examples() {
  // The file is loaded on the first call only; later calls return the same vector.
  static const std::vector<example> all =
      load_examples(std::string(VELLIX_TEST_DATA) + "/commonmark-0.30-examples.json");
  return all;
}
#endif

}  // namespace vellix_test
