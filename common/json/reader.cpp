// One recursive-descent pass over the text that builds either a Node tree
// (positions, duplicates kept) or a Boost.JSON DOM (last duplicate wins).
// Syntax errors and the places they are reported at follow the serde_json
// reader the system's texts come from: an error found on a byte that was only
// looked at is reported just past that byte; one found after consuming is
// reported where reading stopped.
#include "common/json/reader.hpp"

#include "common/core/utf8.hpp"

#include <boost/json.hpp>

#include <array>
#include <charconv>
#include <limits>
#include <type_traits>

namespace sorn::json {
namespace {

// Error texts are compared as whole strings by the callers' rules, so their wording is part of the
// output.
constexpr const char* kEofValue = "EOF while parsing a value";
constexpr const char* kEofList = "EOF while parsing a list";
constexpr const char* kEofObject = "EOF while parsing an object";
constexpr const char* kEofString = "EOF while parsing a string";
constexpr const char* kExpectedColon = "expected `:`";
constexpr const char* kExpectedListCommaOrEnd = "expected `,` or `]`";
constexpr const char* kExpectedObjectCommaOrEnd = "expected `,` or `}`";
constexpr const char* kExpectedIdent = "expected ident";
constexpr const char* kExpectedValue = "expected value";
constexpr const char* kInvalidEscape = "invalid escape";
constexpr const char* kInvalidNumber = "invalid number";
constexpr const char* kNumberOutOfRange = "number out of range";
constexpr const char* kInvalidUnicode = "invalid unicode code point";
constexpr const char* kControlCharacter = "control character (\\u0000-\\u001F) found while parsing a string";
constexpr const char* kKeyMustBeString = "key must be a string";
constexpr const char* kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr const char* kTrailingComma = "trailing comma";
constexpr const char* kTrailingCharacters = "trailing characters";
constexpr const char* kUnexpectedEndOfHex = "unexpected end of hex escape";
constexpr const char* kRecursion = "recursion limit exceeded";

// peek() and skip_blanks() return bytes as 0..255, so -1 can never be taken for a byte.
constexpr int kEnd = -1;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Bytes that end a run of plain string content.
constexpr auto kStringStop = [] {
  // Stop bytes are the control bytes below 0x20, the quote and the backslash. Bytes from 0x80 up
  // are not stops, so multi-byte UTF-8 stays in the fast scan and is checked only once the string
  // is complete.
  std::array<bool, 256> stop{};
  for (int byte = 0; byte < 0x20; ++byte) stop[byte] = true;
  stop['"'] = stop['\\'] = true;
  return stop;
}();

// Encodes one code point. Callers pass either a single non-surrogate escape or a combined pair, so
// the value is never a surrogate and never above 0x10FFFF. Example: U+00E9 gives 0xc3 0xa9.
void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xc0 | code >> 6));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | code >> 12));
    out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | code >> 18));
    out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  }
}

Position position_of(std::string_view text, std::size_t index) {
  Position at;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    if (text[i] == '\n') {
      ++at.line;
      line_start = i + 1;
    }
  }
  at.column = index - line_start;
  return at;
}

// Whether a number that does not fit a double is too large (true) or too
// small (false): compares the position of its first significant digit plus
// its exponent against zero.
bool overflows(std::string_view number) {
  // "1e400" has one significant integer digit plus exponent 400, so magnitude 401 and it is too
  // large. "0.0001e-400" loses 3 for the leading fraction zeros and 400 for the exponent, so
  // magnitude -403 and it is too small.
  std::size_t i = number[0] == '-' ? 1 : 0;
  long magnitude = 0;
  bool significant = false;
  for (; i < number.size() && is_digit(number[i]); ++i) {
    if (number[i] != '0') significant = true;
    if (significant) ++magnitude;
  }
  if (i < number.size() && number[i] == '.') {
    for (++i; i < number.size() && is_digit(number[i]); ++i) {
      if (number[i] != '0') significant = true;
      if (!significant) --magnitude;
    }
  }
  if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
    ++i;
    const bool negative = number[i] == '-';
    if (number[i] == '-' || number[i] == '+') ++i;
    long exponent = 0;
    // The cap keeps a very long exponent from overflowing `long` while still swamping any digit
    // count.
    for (; i < number.size(); ++i) exponent = std::min(exponent * 10 + (number[i] - '0'), 1'000'000L);
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude > 0;
}

template <class Tree>
class Parser {
  // Chooses at compile time between building a Node, which keeps positions and duplicates, and
  // building a DOM value.
  static constexpr bool kNodes = std::is_same_v<Tree, Node>;

 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // Dispatches on the first non-blank byte; each successful branch leaves index_ just past the
  // value it read.
  bool parse_any(Tree& out) {
    const int peek = skip_blanks();
    if (peek == kEnd) return peek_fail(kEofValue);
    // Recorded after the blanks are skipped, so `begin` is the value's first byte.
    if constexpr (kNodes) out.begin = here();
    switch (peek) {
      case 'n':
        ++index_;
        // "nul" at the end of the text reports EOF while parsing a value; "nulx" reports expected
        // ident past the x.
        if (!ident("ull")) return false;
        set_null(out);
        break;
      case 't':
        ++index_;
        if (!ident("rue")) return false;
        set_bool(out, true);
        break;
      case 'f':
        ++index_;
        if (!ident("alse")) return false;
        set_bool(out, false);
        break;
      case '-':
        ++index_;
        // Passing index_ - 1 keeps the minus sign inside the number's text.
        if (!parse_number(out, index_ - 1)) return false;
        break;
      case '0': case '1': case '2': case '3': case '4':
      case '5': case '6': case '7': case '8': case '9':
        if (!parse_number(out, index_)) return false;
        break;
      case '"': {
        ++index_;
        std::string_view text;
        if (!parse_string(text)) return false;
        set_string(out, text);
        break;
      }
      case '[':
        // remaining_depth_ starts at 129, so 128 nested containers parse and the 129th opening
        // bracket fails. The failure is reported just past that bracket.
        if (--remaining_depth_ == 0) return peek_fail(kRecursion);
        ++index_;
        if (!parse_array(out)) return false;
        // The depth is restored only on success, because any failure ends the whole parse.
        ++remaining_depth_;
        break;
      case '{':
        if (--remaining_depth_ == 0) return peek_fail(kRecursion);
        ++index_;
        if (!parse_object(out)) return false;
        ++remaining_depth_;
        break;
      default:
        return peek_fail(kExpectedValue);
    }
    if constexpr (kNodes) out.end = here();
    return true;
  }

  // Only blanks may follow the value.
  bool finish() {
    // For "1 x" the scan stops at the x (index 2), and the error reads column 3.
    if (skip_blanks() != kEnd) return peek_fail(kTrailingCharacters);
    return true;
  }

  bool repeated_key() const { return repeated_key_; }

  std::string error_text() const {
    // Line and column are worked out only here, from the byte index saved at failure time.
    return std::string(error_) + position_suffix(position_of(text_, error_index_));
  }

 private:
  int peek() const { return index_ < text_.size() ? static_cast<unsigned char>(text_[index_]) : kEnd; }

  // Only space, tab, CR and LF are skipped. The line counters are updated here because here()
  // depends on them. The returned byte is not consumed.
  int skip_blanks() {
    while (index_ < text_.size()) {
      const char c = text_[index_];
      if (c == '\n') {
        ++line_;
        line_start_ = index_ + 1;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return static_cast<unsigned char>(c);
      }
      ++index_;
    }
    return kEnd;
  }

  // Raw newlines only occur in blanks (a string rejects them), so the line
  // counters kept by skip_blanks() are current here.
  Position here() const { return {line_, index_ - line_start_}; }

  bool fail_at(const char* message, std::size_t index) {
    error_ = message;
    error_index_ = index;
    return false;
  }
  bool fail_here(const char* message) { return fail_at(message, index_); }
  // Reports one byte past index_, clamped to the text's end: for "[1 2]" the scan stops at the 2
  // (index 3) and the error reads column 4.
  bool peek_fail(const char* message) { return fail_at(message, std::min(index_ + 1, text_.size())); }

  bool ident(std::string_view rest) {
    for (char expected : rest) {
      if (index_ == text_.size()) return fail_here(kEofValue);
      // Each byte is consumed before it is compared, so a mismatch is reported past the wrong
      // byte.
      if (text_[index_++] != expected) return fail_here(kExpectedIdent);
    }
    return true;
  }

  // `start` is where the number's text begins (its sign included); index_
  // is at its first digit.
  bool parse_number(Tree& out, std::size_t start) {
    // A lone "-" at the end reports EOF; "-a" reports invalid number past the a.
    if (index_ == text_.size()) return fail_here(kEofValue);
    const char first = text_[index_++];
    if (first == '0') {
      // A leading zero may not be followed by a digit: "01" is reported past the 1.
      if (index_ < text_.size() && is_digit(text_[index_])) return peek_fail(kInvalidNumber);
    } else if (is_digit(first)) {
      while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
    } else {
      return fail_here(kInvalidNumber);
    }
    bool fractional = false;
    if (peek() == '.') {
      ++index_;
      const std::size_t digits = index_;
      while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
      // "1." at the end is an EOF error, while "1.x" is an invalid number.
      if (index_ == digits) return peek_fail(index_ < text_.size() ? kInvalidNumber : kEofValue);
      fractional = true;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++index_;
      if (peek() == '+' || peek() == '-') ++index_;
      if (index_ == text_.size()) return fail_here(kEofValue);
      // An exponent needs at least one digit after its optional sign.
      if (!is_digit(text_[index_++])) return fail_here(kInvalidNumber);
      while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
      fractional = true;
    }
    const std::string_view number = text_.substr(start, index_ - start);
    // Integer text whose digits fit uint64 stays an integer. Non-negative values up to the int64
    // maximum become int64, and larger ones become uint64. Negatives down to -9223372036854775808
    // become int64, because 0 - magnitude wraps in unsigned arithmetic.
    if (!fractional) {
      const bool negative = number[0] == '-';
      std::uint64_t magnitude = 0;
      const char* digits = number.data() + (negative ? 1 : 0);
      // The digit view skips the minus, since the integer from_chars is given digits only.
      const auto [end, ec] = std::from_chars(digits, number.data() + number.size(), magnitude);
      if (ec == std::errc{}) {
        constexpr auto kMaxInt64 = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        if (!negative) {
          if (magnitude <= kMaxInt64)
            set_int64(out, static_cast<std::int64_t>(magnitude));
          else
            set_uint64(out, magnitude);
          return true;
        }
        if (magnitude <= kMaxInt64 + 1) {
          set_int64(out, static_cast<std::int64_t>(0 - magnitude));
          return true;
        }
      }
      // Beyond the 64-bit integers: a floating value.
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // An out-of-range result is an error only when it is too large; one that is too small becomes
    // zero with the number's sign.
    if (ec == std::errc::result_out_of_range) {
      if (overflows(number)) return fail_here(kNumberOutOfRange);
      value = number[0] == '-' ? -0.0 : 0.0;
    }
    set_double(out, value);
    return true;
  }

  // index_ is past the opening quote. `text` views the input when the string
  // has no escapes, else the scratch buffer.
  bool parse_string(std::string_view& text) {
    // The fast path returns a view into the input. From the first escape onward, earlier runs and
    // decoded escapes are copied into scratch_. In that case the result lives only until the next
    // string is parsed.
    std::size_t run = index_;
    bool escaped = false;
    while (true) {
      while (index_ < text_.size() && !kStringStop[static_cast<unsigned char>(text_[index_])]) ++index_;
      if (index_ == text_.size()) return fail_here(kEofString);
      const char c = text_[index_];
      if (c == '"') {
        if (escaped) {
          scratch_.append(text_.data() + run, index_ - run);
          text = scratch_;
        } else {
          text = text_.substr(run, index_ - run);
        }
        ++index_;
        // Validation runs after unescaping, so raw malformed bytes fail even when the escapes are
        // fine. The error is reported past the closing quote.
        if (!valid_utf8(text)) return fail_here(kInvalidUnicode);
        return true;
      }
      if (c != '\\') {
        ++index_;
        // A raw control byte such as a newline is consumed first, so the error points just past
        // it.
        return fail_here(kControlCharacter);
      }
      // scratch_ is reused across strings and cleared only at a string's first escape.
      if (!escaped) scratch_.clear();
      escaped = true;
      scratch_.append(text_.data() + run, index_ - run);
      ++index_;
      if (!parse_escape()) return false;
      run = index_;
    }
  }

  bool parse_escape() {
    if (index_ == text_.size()) return fail_here(kEofString);
    switch (text_[index_++]) {
      case '"': scratch_.push_back('"'); return true;
      case '\\': scratch_.push_back('\\'); return true;
      case '/': scratch_.push_back('/'); return true;
      case 'b': scratch_.push_back('\b'); return true;
      case 'f': scratch_.push_back('\f'); return true;
      case 'n': scratch_.push_back('\n'); return true;
      case 'r': scratch_.push_back('\r'); return true;
      case 't': scratch_.push_back('\t'); return true;
      case 'u': return parse_unicode_escape();
      default: return fail_here(kInvalidEscape);
    }
  }

  bool parse_unicode_escape() {
    std::uint32_t first;
    if (!hex_escape(first)) return false;
    if (first >= 0xdc00 && first <= 0xdfff) return fail_here(kLoneSurrogate);
    if (first < 0xd800 || first > 0xdbff) {
      append_utf8(scratch_, first);
      return true;
    }
    // A leading surrogate must be followed by "\u" and a trailing one.
    for (char expected : {'\\', 'u'}) {
      if (index_ == text_.size()) return fail_here(kEofString);
      if (text_[index_++] != expected) return fail_here(kUnexpectedEndOfHex);
    }
    std::uint32_t second;
    if (!hex_escape(second)) return false;
    if (second < 0xdc00 || second > 0xdfff) return fail_here(kLoneSurrogate);
    append_utf8(scratch_, 0x10000 + ((first - 0xd800) << 10 | (second - 0xdc00)));
    return true;
  }

  bool hex_escape(std::uint32_t& code) {
    if (text_.size() - index_ < 4) {
      // When fewer than four bytes remain, the scan moves to the end of the text, so the EOF error
      // points there.
      index_ = text_.size();
      return fail_here(kEofString);
    }
    code = 0;
    bool valid = true;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[index_ + i];
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else valid = false, digit = 0;
      code = code << 4 | static_cast<std::uint32_t>(digit);
    }
    index_ += 4;
    // A bad hex digit still consumes all four bytes, so the error points past them.
    return valid || fail_here(kInvalidEscape);
  }

  // index_ is past '['.
  bool parse_array(Tree& out) {
    // The first element needs no comma and every later one needs one. "[1,]" reports trailing
    // comma, and "[1 2]" reports expected `,` or `]`.
    start_array(out);
    bool first = true;
    while (true) {
      int peek = skip_blanks();
      if (peek == ']') break;
      if (peek == ',' && !first) {
        ++index_;
        peek = skip_blanks();
      } else if (peek == kEnd) {
        return peek_fail(kEofList);
      } else if (first) {
        first = false;
      } else {
        return peek_fail(kExpectedListCommaOrEnd);
      }
      if (peek == ']') return peek_fail(kTrailingComma);
      if (peek == kEnd) return peek_fail(kEofValue);
      if (!parse_any(new_item(out))) return false;
    }
    // Consumes the closing bracket left by skip_blanks().
    ++index_;
    return true;
  }

  // index_ is past '{'.
  bool parse_object(Tree& out) {
    start_object(out);
    bool first = true;
    while (true) {
      int peek = skip_blanks();
      if (peek == '}') break;
      if (peek == ',' && !first) {
        ++index_;
        peek = skip_blanks();
      } else if (peek == kEnd) {
        return peek_fail(kEofObject);
      } else if (first) {
        first = false;
      } else {
        return peek_fail(kExpectedObjectCommaOrEnd);
      }
      if (peek == '}') return peek_fail(kTrailingComma);
      if (peek == kEnd) return peek_fail(kEofValue);
      // A non-string key, as in {1:2}, fails here before any key is parsed.
      if (peek != '"') return peek_fail(kKeyMustBeString);
      ++index_;
      std::string_view key;
      if (!parse_string(key)) return false;
      peek = skip_blanks();
      // The key's end is taken after the blanks that follow it, at the colon or at whatever stands
      // in its place.
      const Position key_end = here();
      if (peek == kEnd) return peek_fail(kEofObject);
      if (peek != ':') return peek_fail(kExpectedColon);
      ++index_;
      // The key may view the scratch buffer: it is stored before the value is read.
      if (!parse_any(new_member(out, key, key_end))) return false;
    }
    ++index_;
    return true;
  }

  // Tree building, one form per target.
  static void set_null(Tree& out) {
    if constexpr (kNodes) out.kind = Node::Kind::null;
    else out = nullptr;
  }
  static void set_bool(Tree& out, bool value) {
    if constexpr (kNodes) out.kind = Node::Kind::boolean, out.boolean = value;
    else out = value;
  }
  static void set_int64(Tree& out, std::int64_t value) {
    if constexpr (kNodes) out.kind = Node::Kind::int64, out.int64 = value;
    else out = value;
  }
  static void set_uint64(Tree& out, std::uint64_t value) {
    if constexpr (kNodes) out.kind = Node::Kind::uint64, out.uint64 = value;
    else out = value;
  }
  static void set_double(Tree& out, double value) {
    if constexpr (kNodes) out.kind = Node::Kind::double_, out.double_ = value;
    else out = value;
  }
  static void set_string(Tree& out, std::string_view value) {
    if constexpr (kNodes) out.kind = Node::Kind::string, out.string.assign(value);
    else out.emplace_string().assign(value.data(), value.size());
  }
  static void start_array(Tree& out) {
    if constexpr (kNodes) out.kind = Node::Kind::array;
    else out.emplace_array();
  }
  static Tree& new_item(Tree& out) {
    // The returned reference stays in use while the item is parsed; only that item's own children
    // grow during that time.
    if constexpr (kNodes) return out.items.emplace_back();
    else return out.get_array().emplace_back(nullptr);
  }
  static void start_object(Tree& out) {
    if constexpr (kNodes) out.kind = Node::Kind::object;
    else out.emplace_object();
  }
  // A Node keeps every occurrence in order. The DOM's operator[] inserts null for a new key, so an
  // unchanged size means the key was already there. The old value is then reset to null before the
  // new one is read.
  Tree& new_member(Tree& out, std::string_view key, Position key_end) {
    if constexpr (kNodes) {
      auto& member = out.members.emplace_back();
      member.key.assign(key);
      member.key_end = key_end;
      return member.value;
    } else {
      // A repeated key starts over: the last one wins.
      auto& object = out.get_object();
      const std::size_t before = object.size();
      auto& value = object[key];
      if (object.size() == before) repeated_key_ = true;
      value = nullptr;
      return value;
    }
  }

  // The input is only viewed, so it must outlive the parser.
  std::string_view text_;
  std::size_t index_ = 0;
  // Updated only by skip_blanks(), which is enough because strings reject raw newlines.
  std::size_t line_ = 1;
  std::size_t line_start_ = 0;
  std::size_t remaining_depth_ = kMaxDepth + 1;
  // Points at one of the constant messages above, set at the first failure.
  const char* error_ = nullptr;
  std::size_t error_index_ = 0;
  // Holds unescaped string text, and is shared by every string in the parse.
  std::string scratch_;
  bool repeated_key_ = false;
};

template <class Tree>
Result<Tree> parse(std::string_view text, bool* repeated_key = nullptr) {
  Parser<Tree> parser(text);
  Tree tree;
  // Any failure, in the value or in what follows it, becomes one message with its position suffix.
  if (!parser.parse_any(tree) || !parser.finish()) return fail(parser.error_text());
  // The flag is written only on success.
  if (repeated_key) *repeated_key = parser.repeated_key();
  return tree;
}

}  // namespace

std::string position_suffix(Position at) {
  return " at line " + std::to_string(at.line) + " column " + std::to_string(at.column);
}

// Keeps positions and repeated keys for strict record readers.
Result<Node> parse_document(std::string_view text) { return parse<Node>(text); }

// Builds a DOM, where a repeated key keeps its last value.
Result<boost::json::value> parse_value(std::string_view text) { return parse<boost::json::value>(text); }

Result<boost::json::value> parse_value(std::string_view text, bool& repeated_key) {
  return parse<boost::json::value>(text, &repeated_key);
}

}  // namespace sorn::json
