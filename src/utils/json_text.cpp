/*
 * Writes Json values as text and reads such text back, with a writer and a recursive parser of its
 * own. On the way out, dumps and dumps_object each start a Writer that walks the value and appends
 * to one string, replacing broken UTF-8 as it goes. On the way in, loads first checks that the
 * whole input is UTF-8 and only then starts a Parser, which relies on that and copies string bytes
 * unchecked. Parse errors travel as a ParseFailure with a byte position, which loads turns into a
 * message with line, column and character.
 */
#include "utils/json_text.h"

#include "utils/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace qz::json_text {
namespace {

// ---------------------------------------------------------------------------------------------
// UTF-8

struct Utf8Step {
  char32_t CodePoint = 0;
  int Length = 0;  // 0: the bytes at this place are not UTF-8
};

// Length of the sequence a lead byte starts (0 for a byte no sequence starts with) and the
// range its second byte must lie in; the tighter ranges exclude overlong forms, encoded
// surrogates and values beyond U+10FFFF, none of which is UTF-8.
int sequence_length(unsigned char Lead, unsigned char& Low, unsigned char& High) {
  // The bounds are set before any return, so callers may read them whatever the length. E0 80 80
  // would be an overlong form of U+0000 and is shut out by Low = 0xA0; ED A0 80 would be the
  // surrogate U+D800 and is shut out by High = 0x9F.
  Low = 0x80;
  High = 0xBF;
  if (Lead < 0x80) return 1;
  if (Lead >= 0xC2 && Lead <= 0xDF) return 2;
  if (Lead >= 0xE0 && Lead <= 0xEF) {
    if (Lead == 0xE0) Low = 0xA0;
    if (Lead == 0xED) High = 0x9F;
    return 3;
  }
  if (Lead >= 0xF0 && Lead <= 0xF4) {
    if (Lead == 0xF0) Low = 0x90;
    if (Lead == 0xF4) High = 0x8F;
    return 4;
  }
  return 0;
}

// Pos must lie inside Text. A result with Length 0 covers both a wrong byte and a sequence cut off
// by the end of the text; utf8_fault tells them apart.
Utf8Step decode_utf8(std::string_view Text, size_t Pos) {
  const unsigned char Lead = static_cast<unsigned char>(Text[Pos]);
  unsigned char Low, High;
  const int Length = sequence_length(Lead, Low, High);
  if (Length == 1) return {Lead, 1};
  // The length is checked here once, so the loop below can read its bytes without looking at the
  // end again.
  if (Length == 0 || Pos + static_cast<size_t>(Length) > Text.size()) return {};
  // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
  char32_t Value = Lead & (0x7F >> Length);
  for (int I = 1; I < Length; ++I) {
    const unsigned char C = static_cast<unsigned char>(Text[Pos + static_cast<size_t>(I)]);
    if (I == 1 ? (C < Low || C > High) : (C < 0x80 || C > 0xBF)) return {};
    Value = (Value << 6) | (C & 0x3F);
  }
  return {Value, Length};
}

// Why the bytes at Pos are not UTF-8, in the words of the read error: a byte no sequence starts
// with, a text that ends inside a sequence, or a byte that cannot continue the sequence.
const char* utf8_fault(std::string_view Text, size_t Pos) {
  // Meant for a place where decode_utf8 has failed, since a valid sequence would also reach the
  // last return. Bytes are judged in order, so a wrong byte is reported ahead of a missing one: E2
  // 41 at the end of the text is an invalid continuation, E2 82 an unexpected end.
  unsigned char Low, High;
  const int Length = sequence_length(static_cast<unsigned char>(Text[Pos]), Low, High);
  if (Length == 0) return "invalid start byte";
  for (size_t I = 1; I < static_cast<size_t>(Length); ++I) {
    if (Pos + I >= Text.size()) return "unexpected end of data";
    const unsigned char C = static_cast<unsigned char>(Text[Pos + I]);
    if (I == 1 ? (C < Low || C > High) : (C < 0x80 || C > 0xBF)) break;
  }
  return "invalid continuation byte";
}

// Takes any value up to U+10FFFF and does not look for surrogates; parse_string replaces those
// before calling. U+20AC becomes E2 82 AC.
void append_utf8(std::string& Out, char32_t C) {
  if (C < 0x80) {
    Out += static_cast<char>(C);
  } else if (C < 0x800) {
    Out += static_cast<char>(0xC0 | (C >> 6));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    Out += static_cast<char>(0xE0 | (C >> 12));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (C >> 18));
    Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  }
}

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// ---------------------------------------------------------------------------------------------
// Writing

void append_u_escape(std::string& Out, unsigned Unit) {
  static constexpr char HEX[] = "0123456789abcdef";
  Out += "\\u";
  for (int Shift = 12; Shift >= 0; Shift -= 4) Out += HEX[(Unit >> Shift) & 0xF];
}

// ' '..'~' except the quote and the backslash, and DEL unless only ASCII may be written.
constexpr bool is_written_as_is(unsigned char Byte, bool EnsureAscii) {
  // Bytes from 0x80 up fail this test even when EnsureAscii is off, because they have to pass
  // decode_utf8 before they may be copied.
  return Byte >= 0x20 && Byte != '"' && Byte != '\\' && (Byte < 0x7F || (Byte == 0x7F && !EnsureAscii));
}

void write_string(std::string& Out, std::string_view Text, bool EnsureAscii) {
  Out += '"';
  size_t Pos = 0;
  while (Pos < Text.size()) {
    // A run of bytes written as they are goes out in one append: a picture's data address is
    // hundreds of kilobytes of them.
    size_t End = Pos;
    while (End < Text.size() && is_written_as_is(static_cast<unsigned char>(Text[End]), EnsureAscii)) ++End;
    if (End > Pos) {
      Out.append(Text.substr(Pos, End - Pos));
      Pos = End;
      if (Pos == Text.size()) break;
    }
    const unsigned char Byte = static_cast<unsigned char>(Text[Pos]);
    if (Byte < 0x80) {
      ++Pos;
      // The "continue" in these cases goes on with the outer loop, as the byte is already
      // consumed; "break" only leaves the switch.
      switch (Byte) {
        case '"': Out += "\\\""; continue;
        case '\\': Out += "\\\\"; continue;
        case '\b': Out += "\\b"; continue;
        case '\f': Out += "\\f"; continue;
        case '\n': Out += "\\n"; continue;
        case '\r': Out += "\\r"; continue;
        case '\t': Out += "\\t"; continue;
        default: break;
      }
      // Control characters are always escaped; in ASCII mode DEL is too, so that only ' '..'~'
      // is written as it is.
      if (Byte < 0x20 || (EnsureAscii && Byte == 0x7F)) {
        append_u_escape(Out, Byte);
      } else {
        Out += static_cast<char>(Byte);
      }
      continue;
    }
    Utf8Step Step = decode_utf8(Text, Pos);
    // A broken sequence costs one byte and yields one U+FFFD, then decoding starts afresh at the
    // next byte. That keeps the output valid and the loop moving.
    if (Step.Length == 0) Step = {REPLACEMENT_CHARACTER, 1};
    if (!EnsureAscii) {
      if (Step.CodePoint == REPLACEMENT_CHARACTER && Step.Length == 1) {
        append_utf8(Out, REPLACEMENT_CHARACTER);
      } else {
        Out.append(Text.substr(Pos, Step.Length));
      }
    } else if (Step.CodePoint < 0x10000) {
      append_u_escape(Out, Step.CodePoint);
    } else {
      const char32_t V = Step.CodePoint - 0x10000;
      append_u_escape(Out, 0xD800 + (V >> 10));
      append_u_escape(Out, 0xDC00 + (V & 0x3FF));
    }
    Pos += Step.Length;
  }
  Out += '"';
}

// JSON has no words for the non-finite values; they are written as the bare words NaN,
// Infinity and -Infinity, which loads() reads back.
std::string float_text(double Value) {
  if (std::isnan(Value)) return "NaN";
  if (std::isinf(Value)) return Value > 0 ? "Infinity" : "-Infinity";
  return numbers::repr(Value).toStdString();
}

// Serves one document: text gathers in out_, and the caller moves it out at the end. The Layout is
// held by reference and has to outlive the Writer.
class Writer {
 public:
  explicit Writer(const Layout& Options) : options_(Options) {
    // With indentation a line break follows the separator, so ", " would leave a blank at the end
    // of each line and is cut to ",". Any other separator is used as given.
    item_separator_ = Options.Indent >= 0 && Options.ItemSeparator == ", " ? std::string(",") : Options.ItemSeparator;
  }

  // Level is the nesting depth of Value itself, 0 for the outermost, and matters only for
  // indentation.
  void write(const Json& Value, int Level) {
    switch (Value.type()) {
      case Json::value_t::null: out_ += "null"; return;
      case Json::value_t::boolean: out_ += Value.get<bool>() ? "true" : "false"; return;
      case Json::value_t::number_integer: out_ += std::to_string(Value.get<std::int64_t>()); return;
      // Unsigned numbers are fetched as such, since values above 9223372036854775807 do not fit
      // the signed type.
      case Json::value_t::number_unsigned: out_ += std::to_string(Value.get<std::uint64_t>()); return;
      case Json::value_t::number_float: out_ += float_text(Value.get<double>()); return;
      case Json::value_t::string: write_string(out_, Value.get_ref<const std::string&>(), options_.EnsureAscii); return;
      case Json::value_t::array: write_array(Value, Level); return;
      case Json::value_t::object: write_object(Value, Level); return;
      case Json::value_t::binary:
      case Json::value_t::discarded: break;
    }
    throw std::invalid_argument("json_text::dumps: binary and discarded values have no JSON text");
  }

  std::string out_;

 private:
  // Level is that of the item, one more than its container's. An Indent of 0 still breaks lines
  // but adds no blanks; a negative one keeps everything on one line.
  void open_item(bool First, int Level) {
    if (!First) out_ += item_separator_;
    if (options_.Indent >= 0) {
      out_ += '\n';
      out_.append(static_cast<size_t>(options_.Indent) * static_cast<size_t>(Level), ' ');
    }
  }
  // Here Level is the container's own, which puts the closing bracket under the line that opened
  // it.
  void close_container(int Level, char Closer) {
    if (options_.Indent >= 0) {
      out_ += '\n';
      out_.append(static_cast<size_t>(options_.Indent) * static_cast<size_t>(Level), ' ');
    }
    out_ += Closer;
  }

  void write_array(const Json& Value, int Level) {
    // An empty array stays "[]" even with indentation, where open_item and close_container would
    // put a line break inside.
    if (Value.empty()) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    bool First = true;
    for (const Json& Item : Value) {
      open_item(First, Level + 1);
      First = false;
      write(Item, Level + 1);
    }
    close_container(Level, ']');
  }

  void write_object(const Json& Value, int Level) {
    // Only pointers to keys and values are collected, so sorting copies no strings or subtrees.
    // They hold as long as Value is left unchanged.
    std::vector<std::pair<const std::string*, const Json*>> Members;
    Members.reserve(Value.size());
    for (auto It = Value.begin(); It != Value.end(); ++It) Members.emplace_back(&It.key(), &It.value());
    write_members(std::move(Members), Level);
  }

 public:
  // Public because dumps_object enters here with members that belong to no Json object. Repeated
  // keys in such a list are all written; the sort is stable, so they keep their order.
  void write_members(std::vector<std::pair<const std::string*, const Json*>> Members, int Level) {
    if (Members.empty()) {
      out_ += "{}";
      return;
    }
    if (options_.SortKeys) {
      // Keys in code-point order, which for UTF-8 is plain byte order.
      std::stable_sort(Members.begin(), Members.end(),
                       [](const auto& A, const auto& B) { return A.first->compare(*B.first) < 0; });
    }
    out_ += '{';
    bool First = true;
    for (const auto& [Key, Item] : Members) {
      open_item(First, Level + 1);
      First = false;
      write_string(out_, *Key, options_.EnsureAscii);
      out_ += options_.KeySeparator;
      write(*Item, Level + 1);
    }
    close_container(Level, '}');
  }

 private:
  const Layout& options_;
  std::string item_separator_;
};

// ---------------------------------------------------------------------------------------------
// Reading

// Deeper nesting is rejected, so that a hostile document cannot exhaust the stack.
constexpr int MAX_DEPTH = 1000;

// Thrown inside the parser and caught in loads, so it does not reach callers. BytePos is an offset
// in bytes, which position_text converts.
struct ParseFailure {
  std::string Message;
  size_t BytePos;
};

// A recursive-descent parser around one cursor, pos_. Each value method starts with the cursor on
// the first byte of its value and leaves it just behind the last; blanks between tokens are
// skipped by the method that holds the surrounding structure. The text is viewed, not copied, and
// must outlive the parser.
class Parser {
 public:
  explicit Parser(std::string_view Text) : text_(Text) {}

  Json parse_document() {
    skip_blanks();
    Json Value = parse_value(0);
    skip_blanks();
    // Whatever follows the value is an error: "1 2" fails with "Extra data" at character 2.
    if (pos_ != text_.size()) fail("Extra data", pos_);
    return Value;
  }

 private:
  [[noreturn]] void fail(const char* Message, size_t At) const { throw ParseFailure{Message, At}; }

  bool at(char C) const { return pos_ < text_.size() && text_[pos_] == C; }
  // substr shortens the piece at the end of the text, so a word that is cut off simply does not
  // match.
  bool starts_with(std::string_view Word) const { return text_.substr(pos_, Word.size()) == Word; }

  void skip_blanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }

  // Depth is the number of containers around this value. Words are matched by their beginning
  // only, so in "nullx" the value is null and the caller then rejects the "x".
  Json parse_value(int Depth) {
    if (pos_ >= text_.size()) fail("Expecting value", pos_);
    switch (text_[pos_]) {
      case '"': return Json(parse_string());
      case '{': return parse_object(Depth + 1);
      case '[': return parse_array(Depth + 1);
      default: break;
    }
    if (starts_with("null")) return pos_ += 4, Json(nullptr);
    if (starts_with("true")) return pos_ += 4, Json(true);
    if (starts_with("false")) return pos_ += 5, Json(false);
    if (starts_with("NaN")) return pos_ += 3, Json(std::nan(""));
    if (starts_with("Infinity")) return pos_ += 8, Json(HUGE_VAL);
    if (starts_with("-Infinity")) return pos_ += 9, Json(-HUGE_VAL);
    // When no number is found the cursor has not moved, so the error below points at the start of
    // the value.
    if (std::optional<Json> Number = parse_number()) return *Number;
    fail("Expecting value", pos_);
  }

  void enter(int Depth, const char* What) const {
    // The outermost container has depth 1, so 1000 nested ones are read and the next is refused,
    // with the position of its opening bracket.
    if (Depth > MAX_DEPTH) throw ParseFailure{std::string("maximum recursion depth exceeded while decoding a JSON ") + What, pos_};
  }

  Json parse_object(int Depth) {
    enter(Depth, "object");
    ++pos_;  // '{'
    Json Object = Json::object();
    skip_blanks();
    if (at('}')) {
      ++pos_;
      return Object;
    }
    while (true) {
      // This also catches a comma before the closing brace: in {"a":1,} the cursor stands on "}",
      // where a key has to begin.
      if (!at('"')) fail("Expecting property name enclosed in double quotes", pos_);
      std::string Key = parse_string();
      skip_blanks();
      if (!at(':')) fail("Expecting ':' delimiter", pos_);
      ++pos_;
      skip_blanks();
      // A repeated key keeps its first place and takes the later value.
      Object[std::move(Key)] = parse_value(Depth);
      skip_blanks();
      if (at('}')) {
        ++pos_;
        return Object;
      }
      if (!at(',')) fail("Expecting ',' delimiter", pos_);
      ++pos_;
      skip_blanks();
    }
  }

  Json parse_array(int Depth) {
    enter(Depth, "array");
    ++pos_;  // '['
    Json Array = Json::array();
    skip_blanks();
    if (at(']')) {
      ++pos_;
      return Array;
    }
    while (true) {
      // After a comma another value is required, so "[1,]" fails with "Expecting value" at
      // character 3.
      Array.push_back(parse_value(Depth));
      skip_blanks();
      if (at(']')) {
        ++pos_;
        return Array;
      }
      if (!at(',')) fail("Expecting ',' delimiter", pos_);
      ++pos_;
      skip_blanks();
    }
  }

  static int hex_value(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
  }

  // Four hex digits after "\u" at Pos; the error points at the 'u'.
  unsigned read_hex4() {
    if (pos_ + 4 > text_.size()) fail("Invalid \\uXXXX escape", pos_ - 1);
    unsigned Value = 0;
    for (int I = 0; I < 4; ++I) {
      const int Digit = hex_value(text_[pos_ + I]);
      if (Digit < 0) fail("Invalid \\uXXXX escape", pos_ - 1);
      // "00e9" runs through 0, 0, 14 and 14 * 16 + 9 = 233, which is U+00E9.
      Value = Value * 16 + static_cast<unsigned>(Digit);
    }
    // The cursor moves only after all four digits have been accepted, which keeps "pos_ - 1" on
    // the "u" for the errors above.
    pos_ += 4;
    return Value;
  }

  std::string parse_string() {
    // Kept because an unterminated string is reported at its opening quote, not at the end of the
    // text where it is noticed.
    const size_t Start = pos_;
    ++pos_;  // '"'
    std::string Out;
    while (true) {
      if (pos_ >= text_.size()) fail("Unterminated string starting at", Start);
      const unsigned char C = static_cast<unsigned char>(text_[pos_]);
      if (C == '"') {
        ++pos_;
        return Out;
      }
      if (C < 0x20) fail("Invalid control character at", pos_);
      if (C != '\\') {
        // Copying byte by byte keeps multi-byte characters whole: in UTF-8 the bytes of a quote, a
        // backslash or a control character do not occur inside a longer sequence.
        Out += static_cast<char>(C);
        ++pos_;
        continue;
      }
      // The position of the backslash is kept for the error on an unknown escape, as the cursor is
      // two bytes further on by then.
      const size_t Backslash = pos_;
      ++pos_;
      if (pos_ >= text_.size()) fail("Unterminated string starting at", Start);
      const char Escape = text_[pos_++];
      switch (Escape) {
        case '"': Out += '"'; break;
        case '\\': Out += '\\'; break;
        case '/': Out += '/'; break;
        case 'b': Out += '\b'; break;
        case 'f': Out += '\f'; break;
        case 'n': Out += '\n'; break;
        case 'r': Out += '\r'; break;
        case 't': Out += '\t'; break;
        case 'u': {
          char32_t Unit = read_hex4();
          if (Unit >= 0xD800 && Unit <= 0xDBFF && starts_with("\\u")) {
            const size_t Saved = pos_;
            pos_ += 2;
            const unsigned Low = read_hex4();
            if (Low >= 0xDC00 && Low <= 0xDFFF) {
              Unit = 0x10000 + ((Unit - 0xD800) << 10) + (Low - 0xDC00);
            } else {
              pos_ = Saved;  // the next escape stands on its own
            }
          }
          // A half without its partner has no UTF-8 form and becomes U+FFFD, so strings in the
          // result remain valid UTF-8.
          if (Unit >= 0xD800 && Unit <= 0xDFFF) Unit = REPLACEMENT_CHARACTER;
          append_utf8(Out, Unit);
          break;
        }
        default: fail("Invalid \\escape", Backslash);
      }
    }
  }

  // The longest prefix at Pos that reads as -?(0|[1-9]\d*)(\.\d+)?([eE][-+]?\d+)?; a fraction
  // or exponent that is not complete is left for the caller to reject as extra text.
  std::optional<Json> parse_number() {
    // End runs ahead while pos_ stays put until the literal is known, so a failed attempt has no
    // effect on the cursor.
    size_t End = pos_;
    if (End < text_.size() && text_[End] == '-') ++End;
    const auto IsDigit = [&](size_t I) { return I < text_.size() && text_[I] >= '0' && text_[I] <= '9'; };
    if (!IsDigit(End)) return std::nullopt;
    // A leading zero ends the integer part: "01" reads as 0, and the "1" is left over as extra
    // text.
    if (text_[End] == '0') {
      ++End;
    } else {
      while (IsDigit(End)) ++End;
    }
    bool IsInteger = true;
    if (End < text_.size() && text_[End] == '.' && IsDigit(End + 1)) {
      IsInteger = false;
      End += 1;
      while (IsDigit(End)) ++End;
    }
    if (End < text_.size() && (text_[End] == 'e' || text_[End] == 'E')) {
      // A separate index tries out the exponent. In "1e+" no digit follows, so End stays behind
      // the "1" and "e+" is left in the text.
      size_t Exp = End + 1;
      if (Exp < text_.size() && (text_[Exp] == '+' || text_[Exp] == '-')) ++Exp;
      if (IsDigit(Exp)) {
        IsInteger = false;
        End = Exp;
        while (IsDigit(End)) ++End;
      }
    }
    const std::string_view Literal = text_.substr(pos_, End - pos_);
    pos_ = End;
    const char* First = Literal.data();
    const char* Last = Literal.data() + Literal.size();
    if (IsInteger) {
      // Like nlohmann's own parser: negative numbers signed, the others unsigned. Integers
      // beyond 64 bits become doubles and lose their exactness.
      if (Literal.front() == '-') {
        // "-0" takes this path and becomes the integer 0 without its sign, whereas "-0.0" is read
        // as a double and keeps it.
        std::int64_t Value = 0;
        if (std::from_chars(First, Last, Value).ec == std::errc()) return Json(Value);
      } else {
        std::uint64_t Value = 0;
        // On overflow from_chars reports an error and control falls through to the double below:
        // 18446744073709551616 is one too many for 64 bits and reads as about
        // 1.8446744073709552e19.
        if (std::from_chars(First, Last, Value).ec == std::errc()) return Json(Value);
      }
    }
    double Value = 0;
    const auto Result = std::from_chars(First, Last, Value);
    // from_chars leaves Value untouched when the result is out of range and does not say in which
    // direction, so the literal itself is examined.
    if (Result.ec == std::errc::result_out_of_range) Value = out_of_range_value(Literal);
    return Json(Value);
  }

  // A literal beyond the double range reads as infinity when its magnitude is too large and
  // as zero when it is too small, with the literal's sign.
  static double out_of_range_value(std::string_view Literal) {
    const bool Negative = Literal.front() == '-';
    const size_t ExpAt = Literal.find_first_of("eE");
    long long Exponent = 0;
    if (ExpAt != std::string_view::npos) {
      std::string_view Exp = Literal.substr(ExpAt + 1);
      const bool ExpNegative = !Exp.empty() && Exp.front() == '-';
      if (!Exp.empty() && (Exp.front() == '-' || Exp.front() == '+')) Exp.remove_prefix(1);
      // The cap keeps an exponent of any length from overflowing: the largest intermediate value
      // is ten times 1'000'000'000 plus 9.
      for (char C : Exp) Exponent = std::min<long long>(Exponent * 10 + (C - '0'), 1'000'000'000LL);
      if (ExpNegative) Exponent = -Exponent;
    }
    // Decimal exponent of the leading significant digit.
    const std::string_view Mantissa = Literal.substr(Negative ? 1 : 0, ExpAt == std::string_view::npos ? std::string_view::npos : ExpAt - (Negative ? 1 : 0));
    const size_t PointAt = Mantissa.find('.');
    const long long IntegerDigits = static_cast<long long>(PointAt == std::string_view::npos ? Mantissa.size() : PointAt);
    long long Lead = 0;
    bool Found = false;
    for (size_t I = 0; I < Mantissa.size() && !Found; ++I) {
      if (Mantissa[I] == '.') continue;
      if (Mantissa[I] != '0') {
        // The index counts digits only, so the point is taken off for digits behind it. In "0.001"
        // the 1 is at I = 4, Index is 3 and Lead is 1 - 1 - 3 = -3.
        const long long Index = static_cast<long long>(I) - (PointAt != std::string_view::npos && I > PointAt ? 1 : 0);
        Lead = IntegerDigits - 1 - Index;
        Found = true;
      }
    }
    // The sign of the sum is enough, because only literals far outside the double range get here.
    // "123.4e400" gives 2 + 400 and infinity; "0.001e-400" gives -3 - 400 and zero.
    const double Magnitude = Found && Lead + Exponent > 0 ? HUGE_VAL : 0.0;
    return Negative ? -Magnitude : Magnitude;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

QString position_text(std::string_view Text, size_t BytePos) {
  // Positions in messages count characters, not bytes; the text is UTF-8 by now.
  long long Char = 0, Line = 1, LineStart = 0;
  for (size_t I = 0; I < BytePos && I < Text.size(); ++I) {
    const unsigned char C = static_cast<unsigned char>(Text[I]);
    // Continuation bytes belong to a character already counted, so the two bytes of U+00E9 advance
    // the count by one.
    if ((C & 0xC0) == 0x80) continue;
    ++Char;
    if (C == '\n') {
      ++Line;
      LineStart = Char;
    }
  }
  return QStringLiteral(": line %1 column %2 (char %3)").arg(Line).arg(Char - LineStart + 1).arg(Char);
}

}  // namespace

std::string dumps(const Json& Value, const Layout& Options) {
  Writer W(Options);
  W.write(Value, 0);
  // out_ is a member, so without the move the whole text would be copied on return.
  return std::move(W.out_);
}

QString dumps_q(const Json& Value, const Layout& Options) { return QString::fromStdString(dumps(Value, Options)); }

// Writes an object from a list of members without building a Json object first. The order of the
// list is kept unless SortKeys is set, and the value pointers must not be null, as write_members
// dereferences them.
std::string dumps_object(const std::vector<std::pair<std::string, const Json*>>& Members, const Layout& Options) {
  std::vector<std::pair<const std::string*, const Json*>> Pointers;
  Pointers.reserve(Members.size());
  for (const auto& [Key, Value] : Members) Pointers.emplace_back(&Key, Value);
  Writer W(Options);
  W.write_members(std::move(Pointers), 0);
  return std::move(W.out_);
}

// Error may be null; it is written on failure only, so after a success it still holds what it held
// before.
std::optional<Json> loads(std::string_view Utf8, QString* Error) {
  const auto Report = [&](const QString& Message) -> std::optional<Json> {
    if (Error) *Error = Message;
    return std::nullopt;
  };
  // The whole input is checked before parsing, because parse_string copies bytes unchecked and
  // position_text counts characters by their lead bytes. Positions in these messages are byte
  // offsets.
  for (size_t Pos = 0; Pos < Utf8.size();) {
    if (static_cast<unsigned char>(Utf8[Pos]) < 0x80) {
      ++Pos;
      continue;
    }
    const Utf8Step Step = decode_utf8(Utf8, Pos);
    if (Step.Length == 0) {
      // A text that ends inside a sequence of two or more bytes has the whole cut-off run
      // named ("bytes in position 4-5"); any other fault names its one byte.
      const QString Fault = QString::fromLatin1(utf8_fault(Utf8, Pos));
      // The second condition needs at least two bytes left; a lone lead byte at the very end is
      // reported by the single-byte message below.
      if (Fault == QLatin1String("unexpected end of data") && Utf8.size() - 1 > Pos) {
        return Report(QStringLiteral("not valid UTF-8: bytes %1-%2 are a cut-off sequence (%3)")
                          .arg(static_cast<qulonglong>(Pos))
                          .arg(static_cast<qulonglong>(Utf8.size() - 1))
                          .arg(Fault));
      }
      return Report(QStringLiteral("not valid UTF-8: byte 0x%1 at position %2 (%3)")
                        .arg(static_cast<unsigned>(static_cast<unsigned char>(Utf8[Pos])), 2, 16, QLatin1Char('0'))
                        .arg(static_cast<qulonglong>(Pos))
                        .arg(Fault));
    }
    Pos += static_cast<size_t>(Step.Length);
  }
  // The mark is valid UTF-8 and passes the loop above, so it needs its own test; the parser would
  // only say "Expecting value".
  if (Utf8.substr(0, 3) == "\xEF\xBB\xBF") {
    return Report(QStringLiteral("starts with a UTF-8 byte-order mark, which JSON text may not") + position_text(Utf8, 0));
  }
  try {
    return Parser(Utf8).parse_document();
  } catch (const ParseFailure& Failure) {
    return Report(QString::fromStdString(Failure.Message) + position_text(Utf8, Failure.BytePos));
  }
}

std::optional<Json> loads(const QByteArray& Utf8, QString* Error) {
  return loads(std::string_view(Utf8.constData(), static_cast<size_t>(Utf8.size())), Error);
}

// The text must be non-null and end with a NUL, which also means that it is read only up to its
// first NUL.
std::optional<Json> loads(const char* Utf8, QString* Error) { return loads(std::string_view(Utf8), Error); }

// Error positions count code points of the converted text, so a character that takes two QChars in
// Text counts as one.
std::optional<Json> loads(const QString& Text, QString* Error) { return loads(Text.toUtf8(), Error); }

}  // namespace qz::json_text
