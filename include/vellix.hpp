// vellix.hpp: header-only C++17 interface over the vellix C library.
//
// Owning handles (node, parser, string) free what they hold with the right
// function and allocator; node_ref is a plain non-owning view. Nothing here
// throws or allocates: every member is the C call it wraps, plus at most a
// null test.
//
// Ownership follows the tree: a node with a parent belongs to its tree, a
// node without one to whoever holds it (usually a vellix::node). Edits that
// take a vellix::node&& hand the node to the tree only when the C call
// succeeds; when it refuses, the argument still owns the node.
#ifndef VELLIX_HPP
#define VELLIX_HPP

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

#include "vellix.h"

namespace vellix {

// Option bits, to be combined with |.
namespace opt {
inline constexpr int none = VELLIX_OPT_DEFAULT;
inline constexpr int sourcepos = VELLIX_OPT_SOURCEPOS;
inline constexpr int soft_to_hard = VELLIX_OPT_SOFT_TO_HARD;
inline constexpr int soft_to_space = VELLIX_OPT_SOFT_TO_SPACE;
inline constexpr int check_utf8 = VELLIX_OPT_CHECK_UTF8;
inline constexpr int smart_punct = VELLIX_OPT_SMART_PUNCT;
inline constexpr int allow_unsafe = VELLIX_OPT_ALLOW_UNSAFE;
inline constexpr int tables = VELLIX_OPT_TABLES;
inline constexpr int strikethrough = VELLIX_OPT_STRIKETHROUGH;
inline constexpr int tasklists = VELLIX_OPT_TASKLISTS;
inline constexpr int autolinks = VELLIX_OPT_AUTOLINKS;
inline constexpr int footnotes = VELLIX_OPT_FOOTNOTES;
inline constexpr int heading_ids = VELLIX_OPT_HEADING_IDS;
inline constexpr int front_matter = VELLIX_OPT_FRONT_MATTER;
inline constexpr int tagfilter = VELLIX_OPT_TAGFILTER;
inline constexpr int gfm = VELLIX_OPT_GFM;
}  // namespace opt

enum class node_type : int {
  none = VELLIX_NODE_NONE,
  document = VELLIX_NODE_DOCUMENT,
  block_quote = VELLIX_NODE_BLOCK_QUOTE,
  list = VELLIX_NODE_LIST,
  item = VELLIX_NODE_ITEM,
  code_block = VELLIX_NODE_CODE_BLOCK,
  html_block = VELLIX_NODE_HTML_BLOCK,
  custom_block = VELLIX_NODE_CUSTOM_BLOCK,
  paragraph = VELLIX_NODE_PARAGRAPH,
  heading = VELLIX_NODE_HEADING,
  thematic_break = VELLIX_NODE_THEMATIC_BREAK,
  text = VELLIX_NODE_TEXT,
  softbreak = VELLIX_NODE_SOFTBREAK,
  linebreak = VELLIX_NODE_LINEBREAK,
  code = VELLIX_NODE_CODE,
  html_inline = VELLIX_NODE_HTML_INLINE,
  custom_inline = VELLIX_NODE_CUSTOM_INLINE,
  emph = VELLIX_NODE_EMPH,
  strong = VELLIX_NODE_STRONG,
  link = VELLIX_NODE_LINK,
  image = VELLIX_NODE_IMAGE,
  table = VELLIX_NODE_TABLE,
  table_row = VELLIX_NODE_TABLE_ROW,
  table_cell = VELLIX_NODE_TABLE_CELL,
  footnote_definition = VELLIX_NODE_FOOTNOTE_DEFINITION,
  front_matter = VELLIX_NODE_FRONT_MATTER,
  strikethrough = VELLIX_NODE_STRIKETHROUGH,
  footnote_reference = VELLIX_NODE_FOOTNOTE_REFERENCE
};

enum class list_type : int {
  none = VELLIX_LIST_NONE,
  bullet = VELLIX_LIST_BULLET,
  ordered = VELLIX_LIST_ORDERED
};

enum class delim_type : int {
  none = VELLIX_DELIM_NONE,
  period = VELLIX_DELIM_PERIOD,
  paren = VELLIX_DELIM_PAREN
};

enum class table_align : int {
  none = VELLIX_TABLE_ALIGN_NONE,
  left = VELLIX_TABLE_ALIGN_LEFT,
  center = VELLIX_TABLE_ALIGN_CENTER,
  right = VELLIX_TABLE_ALIGN_RIGHT
};

enum class task_state : int {
  none = VELLIX_TASK_NONE,
  unchecked = VELLIX_TASK_UNCHECKED,
  checked = VELLIX_TASK_CHECKED
};

enum class event_type : int {
  none = VELLIX_EVENT_NONE,
  done = VELLIX_EVENT_DONE,
  enter = VELLIX_EVENT_ENTER,
  exit = VELLIX_EVENT_EXIT
};

inline int version() noexcept { return vellix_version(); }
inline std::string_view version_string() noexcept { return vellix_version_string(); }
inline vellix_mem *default_mem() noexcept { return vellix_get_default_mem_allocator(); }

namespace detail {
// The C getters give NULL for a node of the wrong type; a view of NULL would
// be undefined, so it becomes the empty view.
inline std::string_view view(const char *s) noexcept {
  return s ? std::string_view(s) : std::string_view();
}
// The C side takes a pointer and a length; an empty view may carry a null
// pointer, which must not reach memchr or memcpy.
inline const char *data(std::string_view s) noexcept { return s.data() ? s.data() : ""; }
}  // namespace detail

// A rendered text: owns the NUL-terminated bytes and the allocator that must
// free them (the one of the tree it was rendered from).
class string {
 public:
  string() noexcept = default;
  string(char *text, vellix_mem *mem) noexcept : text_(text), mem_(mem) {}
  string(string &&other) noexcept : text_(std::exchange(other.text_, nullptr)), mem_(other.mem_) {}
  string &operator=(string &&other) noexcept {
    if (this != &other) {
      reset();
      text_ = std::exchange(other.text_, nullptr);
      mem_ = other.mem_;
    }
    return *this;
  }
  string(const string &) = delete;
  string &operator=(const string &) = delete;
  ~string() { reset(); }

  const char *c_str() const noexcept { return text_ ? text_ : ""; }
  const char *data() const noexcept { return c_str(); }
  // Counted on each call: the C result carries no length.
  std::size_t size() const noexcept { return text_ ? std::strlen(text_) : 0; }
  bool empty() const noexcept { return !text_ || !*text_; }
  std::string_view view() const noexcept { return detail::view(text_); }
  operator std::string_view() const noexcept { return view(); }
  explicit operator bool() const noexcept { return text_ != nullptr; }

  vellix_mem *mem() const noexcept { return mem_; }
  // The caller then frees the bytes with mem()->free.
  char *release() noexcept { return std::exchange(text_, nullptr); }
  void reset() noexcept {
    if (text_) mem_->free(text_);
    text_ = nullptr;
  }

 private:
  char *text_ = nullptr;
  vellix_mem *mem_ = nullptr;
};

class node;
class walk_range;

// A non-owning view of a node, carrying the allocator of its tree so that
// what is rendered from it can be freed correctly. A null mem stands for
// the default allocator.
class node_ref {
 public:
  node_ref() noexcept = default;
  explicit node_ref(vellix_node *n, vellix_mem *mem = nullptr) noexcept : node_(n), mem_(mem) {}

  vellix_node *get() const noexcept { return node_; }
  vellix_mem *mem() const noexcept { return mem_ ? mem_ : default_mem(); }
  explicit operator bool() const noexcept { return node_ != nullptr; }
  friend bool operator==(node_ref a, node_ref b) noexcept { return a.node_ == b.node_; }
  friend bool operator!=(node_ref a, node_ref b) noexcept { return a.node_ != b.node_; }

  node_ref next() const noexcept { return related(vellix_node_next(node_)); }
  node_ref previous() const noexcept { return related(vellix_node_previous(node_)); }
  node_ref parent() const noexcept { return related(vellix_node_parent(node_)); }
  node_ref first_child() const noexcept { return related(vellix_node_first_child(node_)); }
  node_ref last_child() const noexcept { return related(vellix_node_last_child(node_)); }

  ::vellix::node_type type() const noexcept {
    return static_cast<::vellix::node_type>(vellix_node_get_type(node_));
  }
  std::string_view type_string() const noexcept {
    return detail::view(vellix_node_get_type_string(node_));
  }

  void *user_data() const noexcept { return vellix_node_get_user_data(node_); }
  bool set_user_data(void *data) const noexcept {
    return vellix_node_set_user_data(node_, data) == 1;
  }

  // String getters view the node's own storage: valid until the field
  // changes or the node is freed. Setters copy a NUL-terminated string.
  std::string_view literal() const noexcept { return detail::view(vellix_node_get_literal(node_)); }
  bool set_literal(const char *s) const noexcept { return vellix_node_set_literal(node_, s) == 1; }

  int heading_level() const noexcept { return vellix_node_get_heading_level(node_); }
  bool set_heading_level(int level) const noexcept {
    return vellix_node_set_heading_level(node_, level) == 1;
  }
  std::string_view heading_id() const noexcept {
    return detail::view(vellix_node_get_heading_id(node_));
  }
  bool set_heading_id(const char *id) const noexcept {
    return vellix_node_set_heading_id(node_, id) == 1;
  }

  ::vellix::list_type list_type() const noexcept {
    return static_cast<::vellix::list_type>(vellix_node_get_list_type(node_));
  }
  bool set_list_type(::vellix::list_type t) const noexcept {
    return vellix_node_set_list_type(node_, static_cast<vellix_list_type>(t)) == 1;
  }
  ::vellix::delim_type list_delim() const noexcept {
    return static_cast<::vellix::delim_type>(vellix_node_get_list_delim(node_));
  }
  bool set_list_delim(::vellix::delim_type d) const noexcept {
    return vellix_node_set_list_delim(node_, static_cast<vellix_delim_type>(d)) == 1;
  }
  int list_start() const noexcept { return vellix_node_get_list_start(node_); }
  bool set_list_start(int start) const noexcept {
    return vellix_node_set_list_start(node_, start) == 1;
  }
  bool list_tight() const noexcept { return vellix_node_get_list_tight(node_) != 0; }
  bool set_list_tight(bool tight) const noexcept {
    return vellix_node_set_list_tight(node_, tight ? 1 : 0) == 1;
  }

  std::string_view fence_info() const noexcept {
    return detail::view(vellix_node_get_fence_info(node_));
  }
  bool set_fence_info(const char *s) const noexcept {
    return vellix_node_set_fence_info(node_, s) == 1;
  }
  std::string_view url() const noexcept { return detail::view(vellix_node_get_url(node_)); }
  bool set_url(const char *s) const noexcept { return vellix_node_set_url(node_, s) == 1; }
  std::string_view title() const noexcept { return detail::view(vellix_node_get_title(node_)); }
  bool set_title(const char *s) const noexcept { return vellix_node_set_title(node_, s) == 1; }
  std::string_view on_enter() const noexcept {
    return detail::view(vellix_node_get_on_enter(node_));
  }
  bool set_on_enter(const char *s) const noexcept {
    return vellix_node_set_on_enter(node_, s) == 1;
  }
  std::string_view on_exit() const noexcept { return detail::view(vellix_node_get_on_exit(node_)); }
  bool set_on_exit(const char *s) const noexcept { return vellix_node_set_on_exit(node_, s) == 1; }

  int table_columns() const noexcept { return vellix_node_get_table_columns(node_); }
  bool set_table_columns(int columns) const noexcept {
    return vellix_node_set_table_columns(node_, columns) == 1;
  }
  ::vellix::table_align table_alignment(int column) const noexcept {
    return static_cast<::vellix::table_align>(vellix_node_get_table_alignment(node_, column));
  }
  bool set_table_alignment(int column, ::vellix::table_align a) const noexcept {
    return vellix_node_set_table_alignment(node_, column, static_cast<vellix_table_align>(a)) == 1;
  }
  bool table_row_header() const noexcept { return vellix_node_get_table_row_header(node_) != 0; }
  bool set_table_row_header(bool header) const noexcept {
    return vellix_node_set_table_row_header(node_, header ? 1 : 0) == 1;
  }
  ::vellix::task_state task_state() const noexcept {
    return static_cast<::vellix::task_state>(vellix_node_get_task_state(node_));
  }
  bool set_task_state(::vellix::task_state s) const noexcept {
    return vellix_node_set_task_state(node_, static_cast<vellix_task_state>(s)) == 1;
  }
  std::string_view footnote_label() const noexcept {
    return detail::view(vellix_node_get_footnote_label(node_));
  }
  bool set_footnote_label(const char *s) const noexcept {
    return vellix_node_set_footnote_label(node_, s) == 1;
  }
  int footnote_number() const noexcept { return vellix_node_get_footnote_number(node_); }
  bool set_footnote_number(int number) const noexcept {
    return vellix_node_set_footnote_number(node_, number) == 1;
  }

  int start_line() const noexcept { return vellix_node_get_start_line(node_); }
  int start_column() const noexcept { return vellix_node_get_start_column(node_); }
  int end_line() const noexcept { return vellix_node_get_end_line(node_); }
  int end_column() const noexcept { return vellix_node_get_end_column(node_); }

  // Detaches the node from its tree and hands it to the caller. A node
  // without a parent already belongs to some handle, so the result is then
  // empty rather than a second owner.
  inline node unlink() const noexcept;
  // Replaces this node (which must be in a tree) by `replacement`; on
  // success the detached old node is returned, otherwise an empty handle.
  inline node replace(node &&replacement) const noexcept;

  // Insert nodes the caller owns; on success the tree takes them over.
  inline bool insert_before(node &&sibling) const noexcept;
  inline bool insert_after(node &&sibling) const noexcept;
  inline bool prepend_child(node &&child) const noexcept;
  inline bool append_child(node &&child) const noexcept;

  // Move nodes that are already in a tree. A node without a parent is
  // refused: it is owned by a handle that would then free it a second time.
  bool insert_before(node_ref sibling) const noexcept {
    return sibling.parent() && vellix_node_insert_before(node_, sibling.node_) == 1;
  }
  bool insert_after(node_ref sibling) const noexcept {
    return sibling.parent() && vellix_node_insert_after(node_, sibling.node_) == 1;
  }
  bool prepend_child(node_ref child) const noexcept {
    return child.parent() && vellix_node_prepend_child(node_, child.node_) == 1;
  }
  bool append_child(node_ref child) const noexcept {
    return child.parent() && vellix_node_append_child(node_, child.node_) == 1;
  }

  int check(std::FILE *out = nullptr) const noexcept { return vellix_node_check(node_, out); }
  void consolidate_text_nodes() const noexcept { vellix_consolidate_text_nodes(node_); }

  string render_html(int options = opt::none) const noexcept {
    return string(vellix_render_html(node_, options), mem());
  }
  string render_xml(int options = opt::none) const noexcept {
    return string(vellix_render_xml(node_, options), mem());
  }
  string render_commonmark(int options = opt::none, int width = 0) const noexcept {
    return string(vellix_render_commonmark(node_, options, width), mem());
  }
  string render_latex(int options = opt::none, int width = 0) const noexcept {
    return string(vellix_render_latex(node_, options, width), mem());
  }
  string render_man(int options = opt::none, int width = 0) const noexcept {
    return string(vellix_render_man(node_, options, width), mem());
  }

  // The subtree's (event, node) pairs in document order, for range-for.
  inline walk_range walk() const noexcept;

 protected:
  node_ref related(vellix_node *n) const noexcept { return node_ref(n, mem_); }

  vellix_node *node_ = nullptr;
  vellix_mem *mem_ = nullptr;
};

// Owns a node and its subtree: a document from a parser, or a node made to
// be inserted somewhere. Freed with vellix_node_free, which uses the node's
// own allocator.
class node : public node_ref {
 public:
  node() noexcept = default;
  // Adopts `n`, which must have no parent; `mem` is the allocator it was
  // made with (null: the default one).
  explicit node(vellix_node *n, vellix_mem *mem = nullptr) noexcept : node_ref(n, mem) {}
  static node make(::vellix::node_type type, vellix_mem *mem = nullptr) noexcept {
    vellix_node_type t = static_cast<vellix_node_type>(type);
    return node(mem ? vellix_node_new_with_mem(t, mem) : vellix_node_new(t), mem);
  }

  node(node &&other) noexcept : node_ref(other.release(), other.mem_) {}
  node &operator=(node &&other) noexcept {
    if (this != &other) {
      reset();
      mem_ = other.mem_;
      node_ = other.release();
    }
    return *this;
  }
  node(const node &) = delete;
  node &operator=(const node &) = delete;
  ~node() { reset(); }

  node_ref ref() const noexcept { return *this; }
  vellix_node *release() noexcept { return std::exchange(node_, nullptr); }
  void reset() noexcept {
    if (node_) vellix_node_free(node_);
    node_ = nullptr;
  }

  // A walk over a temporary handle would outlive the tree it walks.
  inline walk_range walk() const &noexcept;
  void walk() const && = delete;
};

inline node node_ref::unlink() const noexcept {
  if (!vellix_node_parent(node_)) return node();
  vellix_node_unlink(node_);
  return node(node_, mem_);
}

inline node node_ref::replace(node &&replacement) const noexcept {
  if (vellix_node_replace(node_, replacement.get()) != 1) return node();
  replacement.release();
  return node(node_, mem_);
}

inline bool node_ref::insert_before(node &&sibling) const noexcept {
  if (vellix_node_insert_before(node_, sibling.get()) != 1) return false;
  sibling.release();
  return true;
}

inline bool node_ref::insert_after(node &&sibling) const noexcept {
  if (vellix_node_insert_after(node_, sibling.get()) != 1) return false;
  sibling.release();
  return true;
}

inline bool node_ref::prepend_child(node &&child) const noexcept {
  if (vellix_node_prepend_child(node_, child.get()) != 1) return false;
  child.release();
  return true;
}

inline bool node_ref::append_child(node &&child) const noexcept {
  if (vellix_node_append_child(node_, child.get()) != 1) return false;
  child.release();
  return true;
}

// One step of a walk; binds as `auto [event, n]`.
struct step {
  event_type event;
  node_ref node;
};

// Owns a vellix_iter over a subtree. The tree may be edited during the walk
// as the C iterator allows (a node just exited, or a leaf just entered, may
// be unlinked and freed); reset() repositions it, for instance to skip a
// node's children by resetting to its exit event.
class walk_range {
 public:
  struct sentinel {};

  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = step;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = step;

    explicit iterator(vellix_iter *it, vellix_mem *mem) noexcept : iter_(it), mem_(mem) {}
    step operator*() const noexcept {
      return {static_cast<event_type>(vellix_iter_get_event_type(iter_)),
              node_ref(vellix_iter_get_node(iter_), mem_)};
    }
    iterator &operator++() noexcept {
      vellix_iter_next(iter_);
      return *this;
    }
    void operator++(int) noexcept { ++*this; }
    bool done() const noexcept {
      return !iter_ || vellix_iter_get_event_type(iter_) == VELLIX_EVENT_DONE;
    }
    friend bool operator==(const iterator &i, sentinel) noexcept { return i.done(); }
    friend bool operator!=(const iterator &i, sentinel) noexcept { return !i.done(); }
    friend bool operator==(sentinel, const iterator &i) noexcept { return i.done(); }
    friend bool operator!=(sentinel, const iterator &i) noexcept { return !i.done(); }

   private:
    vellix_iter *iter_;
    vellix_mem *mem_;
  };

  explicit walk_range(node_ref root) noexcept
      : iter_(vellix_iter_new(root.get())), mem_(root.mem()) {}
  walk_range(walk_range &&other) noexcept
      : iter_(std::exchange(other.iter_, nullptr)), mem_(other.mem_) {}
  walk_range &operator=(walk_range &&other) noexcept {
    if (this != &other) {
      if (iter_) vellix_iter_free(iter_);
      iter_ = std::exchange(other.iter_, nullptr);
      mem_ = other.mem_;
    }
    return *this;
  }
  walk_range(const walk_range &) = delete;
  walk_range &operator=(const walk_range &) = delete;
  ~walk_range() {
    if (iter_) vellix_iter_free(iter_);
  }

  // Takes the first step; a range is walked once.
  iterator begin() noexcept {
    if (iter_) vellix_iter_next(iter_);
    return iterator(iter_, mem_);
  }
  sentinel end() const noexcept { return {}; }

  // Makes (event, n) the current step; the walk goes on from there.
  void reset(node_ref n, event_type event) noexcept {
    vellix_iter_reset(iter_, n.get(), static_cast<vellix_event_type>(event));
  }
  vellix_iter *get() const noexcept { return iter_; }

 private:
  vellix_iter *iter_;
  vellix_mem *mem_;
};

inline walk_range node_ref::walk() const noexcept { return walk_range(*this); }
inline walk_range node::walk() const &noexcept { return walk_range(*this); }

// Feeds text in pieces of any size. The destructor finishes a parse that
// was never finished, so that its tree is freed too.
class parser {
 public:
  explicit parser(int options = opt::none) noexcept : parser_(vellix_parser_new(options)) {}
  parser(int options, vellix_mem *mem) noexcept
      : parser_(vellix_parser_new_with_mem(options, mem)), mem_(mem) {}
  parser(parser &&other) noexcept
      : parser_(std::exchange(other.parser_, nullptr)),
        mem_(other.mem_),
        finished_(other.finished_) {}
  parser &operator=(parser &&other) noexcept {
    if (this != &other) {
      close();
      parser_ = std::exchange(other.parser_, nullptr);
      mem_ = other.mem_;
      finished_ = other.finished_;
    }
    return *this;
  }
  parser(const parser &) = delete;
  parser &operator=(const parser &) = delete;
  ~parser() { close(); }

  // Feeding after finish() is ignored: the C parser does not support it.
  void feed(std::string_view text) noexcept {
    if (!finished_) vellix_parser_feed(parser_, detail::data(text), text.size());
  }
  // The document; an empty handle on a second call.
  node finish() noexcept {
    if (finished_) return node();
    finished_ = true;
    return node(vellix_parser_finish(parser_), mem_);
  }
  vellix_parser *get() const noexcept { return parser_; }

 private:
  void close() noexcept {
    if (!parser_) return;
    if (!finished_) vellix_node_free(vellix_parser_finish(parser_));
    vellix_parser_free(parser_);
    parser_ = nullptr;
  }

  vellix_parser *parser_ = nullptr;
  vellix_mem *mem_ = nullptr;
  bool finished_ = false;
};

// One-call entry points; they use the default allocator.
inline node parse(std::string_view text, int options = opt::none) noexcept {
  return node(vellix_parse_document(detail::data(text), text.size(), options));
}
inline node parse_file(std::FILE *stream, int options = opt::none) noexcept {
  return node(vellix_parse_file(stream, options));
}
inline string markdown_to_html(std::string_view text, int options = opt::none) noexcept {
  return string(vellix_markdown_to_html(detail::data(text), text.size(), options), default_mem());
}

}  // namespace vellix

#endif  // VELLIX_HPP
