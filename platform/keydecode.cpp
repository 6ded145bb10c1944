#include "platform/keydecode.h"

#include "platform/cp437.h"

namespace qz {

namespace {

constexpr std::uint8_t kEsc = 0x1B;

// Keys that come with modifier variants, and their BIOS words.
enum Special { kUp, kDown, kRight, kLeft, kHome, kEnd, kPgUp, kPgDn, kInsert, kDelete, kF1 };
struct Variants {
  KeyWord plain, shift, ctrl, alt;
};
constexpr Variants kSpecial[] = {
    {key::Up, key::Up, 0x8D00, 0x9800},
    {key::Down, key::Down, 0x9100, 0xA000},
    {key::Right, key::Right, key::CtrlRight, 0x9D00},
    {key::Left, key::Left, key::CtrlLeft, 0x9B00},
    {key::Home, key::Home, key::CtrlHome, 0x9700},
    {key::End, key::End, key::CtrlEnd, 0x9F00},
    {key::PgUp, key::PgUp, key::CtrlPgUp, 0x9900},
    {key::PgDn, key::PgDn, key::CtrlPgDn, 0xA100},
    {key::Insert, key::Insert, 0x9200, 0xA200},
    {key::Delete, key::Delete, 0x9300, 0xA300},
};

// Modifier parameter of xterm-style sequences: 1 + bits (shift 1, alt 2,
// ctrl 4, meta 8 or 32; caps lock 64, num lock 128).
struct Mods {
  bool shift, alt, ctrl;
};
Mods ModsOf(int param) {
  int m = param > 1 ? param - 1 : 0;
  return {(m & 1) != 0, (m & (2 | 8 | 32)) != 0, (m & 4) != 0};
}

KeyWord Pick(const Variants& v, Mods m) {
  if (m.ctrl) return v.ctrl;
  if (m.alt) return v.alt;
  if (m.shift) return v.shift;
  return v.plain;
}

// F1-F12 with modifiers as the BIOS numbers them.
KeyWord FKey(int n, Mods m) {
  if (n >= 1 && n <= 10) {
    int base = m.ctrl ? 0x5E : m.alt ? 0x68 : m.shift ? 0x54 : 0x3B;
    return MakeKey(static_cast<std::uint8_t>(base + n - 1), 0);
  }
  if (n == 11 || n == 12) {
    int base = m.ctrl ? 0x89 : m.alt ? 0x8B : m.shift ? 0x87 : 0x85;
    return MakeKey(static_cast<std::uint8_t>(base + n - 11), 0);
  }
  return 0;
}

KeyWord SpecialKey(int s, Mods m) { return s >= kF1 ? FKey(s - kF1 + 1, m) : Pick(kSpecial[s], m); }

// The number of an ESC [ n ~ key: the special key, or -1.
int TildeKey(int n) {
  switch (n) {
    case 1: case 7: return kHome;
    case 2: return kInsert;
    case 3: return kDelete;
    case 4: case 8: return kEnd;
    case 5: return kPgUp;
    case 6: return kPgDn;
    case 11: case 12: case 13: case 14: case 15: return kF1 + n - 11;
    case 17: case 18: case 19: case 20: case 21: return kF1 + n - 12;
    case 23: case 24: return kF1 + n - 13;
    default: return -1;
  }
}

// A, B, C, D, H, F (and the rxvt shifted a-d) to special keys, or -1.
int LetterKey(std::uint8_t f) {
  switch (f) {
    case 'A': case 'a': return kUp;
    case 'B': case 'b': return kDown;
    case 'C': case 'c': return kRight;
    case 'D': case 'd': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': return kF1;
    case 'Q': return kF1 + 1;
    case 'R': return kF1 + 2;
    case 'S': return kF1 + 3;
    default: return -1;
  }
}

// Alt with a plain ASCII character.
KeyWord AltOf(std::uint8_t ch) {
  if (ch == ' ') return key::Space;
  std::uint8_t scan = ScanOf(CharKey(ch));
  if (scan >= 0x02 && scan <= 0x0D) return MakeKey(static_cast<std::uint8_t>(scan + 0x76), 0);
  return MakeKey(scan, 0);
}

bool IsCont(std::uint8_t b) { return (b & 0xC0) == 0x80; }


}  // namespace

void KeyDecoder::clear() {
  len_ = 0;
  skipping_ = false;
  head_ = count_ = 0;
}

KeyWord KeyDecoder::popKey() {
  if (count_ == 0) return 0;
  KeyWord k = queue_[head_];
  if (k == key::Mouse) popped_ = reports_[head_];
  head_ = (head_ + 1) % kQueue;
  --count_;
  return k;
}

void KeyDecoder::push(KeyWord k) {
  if (k == 0) return;
  if (k == CharKey(0x0C)) {  // Ctrl-L, however the terminal encoded it
    repaintAsked = true;
    return;
  }
  if (takeCtrlZ && k == CharKey(0x1A)) {
    stopAsked = true;
    return;
  }
  if (count_ == kQueue) return;  // a full queue drops keys, as the BIOS buffer did
  queue_[(head_ + count_) % kQueue] = k;
  ++count_;
}

// A press of a button or a turn of the wheel; releases and moves are no
// clicks.  Bits 4, 8 and 16 are the modifiers.
void KeyDecoder::pushMouse(int button, int col, int row) {
  if (button < 0 || col < 1 || row < 1 || (button & 32)) return;
  int b = button & ~(4 | 8 | 16);
  if (b != 0 && b != 1 && b != 2 && b != 64 && b != 65) return;
  if (count_ == kQueue) return;
  std::size_t at = (head_ + count_) % kQueue;
  push(key::Mouse);
  reports_[at] = {col, row, b};
}

void KeyDecoder::pushText(char32_t u) {
  int code = UnicodeToCp437(u);
  if (code >= 0) {
    // A glyph of a control code typed as a character keeps scan code 0, so it
    // is text and not a Ctrl key.
    push(code < 32 || code == 127 ? MakeKey(0, static_cast<std::uint8_t>(code))
                                  : CharKey(static_cast<std::uint8_t>(code)));
    return;
  }
  // A Latin-1 character CP437 lacks: a terminal setting the 8th bit for Alt.
  if (u >= 0xA0 && u <= 0xFF) {
    std::uint8_t low = static_cast<std::uint8_t>(u & 0x7F);
    if (low > 0x20 && low < 0x7F) pushAlt(low);
    return;
  }
  push(key::Unplaced);
}

void KeyDecoder::pushAlt(std::uint8_t ch) { push(AltOf(ch)); }

void KeyDecoder::noteLocks(int mods) {
  if (!protocolAnswered) return;
  int m = mods > 1 ? mods - 1 : 0;
  locksKnown = true;
  capsLock = (m & 64) != 0;
  numLock = (m & 128) != 0;
}

void KeyDecoder::consume(std::size_t n) {
  if (n >= len_) {
    len_ = 0;
    return;
  }
  for (std::size_t i = n; i < len_; ++i) buf_[i - n] = buf_[i];
  len_ -= n;
}

void KeyDecoder::feed(const void* bytes, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  for (std::size_t i = 0; i < n; ++i) feed(p[i]);
}

void KeyDecoder::feed(std::uint8_t b) {
  if (skipping_) {  // the rest of an over-long sequence, up to its final byte
    if (b >= 0x20) {
      if (b >= 0x40 && b <= 0x7E) skipping_ = false;
      return;
    }
    skipping_ = false;
  }
  if (len_ == kMaxSeq) {
    len_ = 0;
    skipping_ = true;
    feed(b);
    return;
  }
  buf_[len_++] = b;
  while (len_ > 0 && parse(false) == Step::Done) {
  }
}

void KeyDecoder::flush() {
  while (len_ > 0) parse(true);
}

KeyDecoder::Step KeyDecoder::parse(bool atTimeout) {
  std::uint8_t b0 = buf_[0];
  if (b0 == kEsc) {
    if (len_ == 1) {
      if (!atTimeout) return Step::Incomplete;
      push(key::Esc);
      consume(1);
      return Step::Done;
    }
    std::uint8_t b1 = buf_[1];
    if (b1 == '[' || b1 == 'O') {
      if (len_ == 2 && atTimeout) {  // Esc then the key, typed quickly
        pushAlt(b1);
        consume(2);
        return Step::Done;
      }
      if (b1 == '[' && len_ >= 3 && buf_[2] == 'M') {  // an old-style mouse report: three bytes follow
        if (len_ < 6) {
          if (!atTimeout) return Step::Incomplete;
          consume(len_);
          return Step::Done;
        }
        int b = buf_[3] - 32;
        if ((b & 3) != 3 || b >= 64) pushMouse(b, buf_[4] - 32, buf_[5] - 32);
        consume(6);
        return Step::Done;
      }
      if (b1 == '[' && len_ >= 3 && buf_[2] == '[') {  // Linux console F1-F5
        if (len_ < 4) {
          if (!atTimeout) return Step::Incomplete;
          consume(len_);
          return Step::Done;
        }
        if (buf_[3] >= 'A' && buf_[3] <= 'E') push(FKey(buf_[3] - 'A' + 1, {}));
        consume(4);
        return Step::Done;
      }
      // Parameter and intermediate bytes, then a final byte.
      for (std::size_t i = 2; i < len_; ++i) {
        std::uint8_t c = buf_[i];
        if (c >= 0x40 && c <= 0x7E) {
          if (b1 == '[') csi(i); else ss3(i);
          consume(i + 1);
          return Step::Done;
        }
        if (c < 0x20 || c > 0x3F) {  // broken sequence: drop what came so far
          consume(i);
          return Step::Done;
        }
      }
      if (!atTimeout) return Step::Incomplete;
      consume(len_);
      return Step::Done;
    }
    // Alt as an Esc prefix.
    if (b1 > 0x20 && b1 < 0x7F) {
      pushAlt(b1);
    } else if (b1 == 0x7F || b1 == 0x08) {
      push(MakeKey(0x0E, 0));
    } else if (b1 == 0x0D) {
      push(MakeKey(0x1C, 0));
    } else if (b1 == 0x09) {
      push(MakeKey(0xA5, 0));
    } else if (b1 == ' ') {
      push(key::Space);
    } else {
      push(key::Esc);  // Esc followed by something else: both count
      consume(1);
      return Step::Done;
    }
    consume(2);
    return Step::Done;
  }

  if (b0 < 0x80) {
    switch (b0) {
      case 0x0D: push(key::Enter); break;
      case 0x08: case 0x7F: push(key::Backspace); break;
      case 0x09: push(key::Tab); break;
      case 0x00: push(MakeKey(0x03, 0)); break;  // Ctrl-@
      default: push(CharKey(b0)); break;
    }
    consume(1);
    return Step::Done;
  }

  int need = Utf8SequenceLength(b0);
  std::size_t have = 1;
  while (have < len_ && have < static_cast<std::size_t>(need) && IsCont(buf_[have])) ++have;
  if (need == 0 || (have < static_cast<std::size_t>(need) && (have < len_ || atTimeout))) {
    // Not UTF-8: a byte with the 8th bit set for Alt.
    std::uint8_t low = b0 & 0x7F;
    if (low > 0x20 && low < 0x7F) pushAlt(low);
    consume(1);
    return Step::Done;
  }
  if (have < static_cast<std::size_t>(need)) return Step::Incomplete;
  // An overlong form or a surrogate is no character: dropped.
  char32_t u = 0;
  if (DecodeUtf8(std::string_view(reinterpret_cast<const char*>(buf_), have), 0, u) > 0) pushText(u);
  consume(static_cast<std::size_t>(need));
  return Step::Done;
}

void KeyDecoder::ss3(std::size_t finalAt) {
  std::uint8_t f = buf_[finalAt];
  // ESC O 5 C and similar old forms carry the modifier as a digit.
  int mods = 1;
  if (finalAt > 2 && buf_[finalAt - 1] >= '0' && buf_[finalAt - 1] <= '9') mods = buf_[finalAt - 1] - '0';
  int s = LetterKey(f);
  if (s >= 0 && f >= 'A' && f <= 'Z') {
    push(SpecialKey(s, ModsOf(mods)));
    return;
  }
  if (f >= 'a' && f <= 'd') {  // rxvt Ctrl-arrows
    push(SpecialKey(LetterKey(f), {false, false, true}));
    return;
  }
  // Application keypad.
  static constexpr char kPad[] = "0123456789";
  if (f == 'M') push(key::Enter);
  else if (f >= 'p' && f <= 'y') push(CharKey(static_cast<std::uint8_t>(kPad[f - 'p'])));
  else if (f == 'j') push(CharKey('*'));
  else if (f == 'k') push(CharKey('+'));
  else if (f == 'l') push(CharKey(','));
  else if (f == 'm') push(CharKey('-'));
  else if (f == 'n') push(CharKey('.'));
  else if (f == 'o') push(CharKey('/'));
  else if (f == 'X') push(CharKey('='));
}

void KeyDecoder::csi(std::size_t finalAt) {
  std::uint8_t f = buf_[finalAt];
  std::size_t i = 2;
  std::uint8_t priv = 0;
  if (i < finalAt && buf_[i] >= '<' && buf_[i] <= '?') priv = buf_[i++];
  int p[4][3];
  for (auto& field : p) field[0] = field[1] = field[2] = -1;
  int fields = 0, sub = 0;
  bool intermediate = false, stray = false;
  for (; i < finalAt; ++i) {
    std::uint8_t c = buf_[i];
    if (c >= '0' && c <= '9') {
      if (fields == 0) fields = 1;
      if (fields <= 4 && sub < 3) {
        int& v = p[fields - 1][sub];
        if (v < 0) v = 0;
        if (v < 1000000) v = v * 10 + (c - '0');
      }
    } else if (c == ';') {
      if (fields == 0) fields = 1;
      ++fields;
      sub = 0;
    } else if (c == ':') {
      if (fields == 0) fields = 1;
      ++sub;
    } else if (c < 0x30) {
      intermediate = true;
    } else if (c >= 0x3C) {
      stray = true;  // a private marker past the first byte
    }
  }
  if (priv == '<') {  // a mouse report: button ; column ; row, M pressed, m released
    if (f == 'M' && fields == 3 && !intermediate && !stray && p[0][1] < 0 && p[1][1] < 0 && p[2][1] < 0)
      pushMouse(p[0][0], p[1][0], p[2][0]);
    return;
  }
  if (priv == '?') {
    if (f == 'u') protocolAnswered = true;
    return;  // other replies (device attributes) carry no key
  }
  if (priv || intermediate) return;
  int first = p[0][0];
  int mods = fields >= 2 && p[1][0] > 0 ? p[1][0] : 1;

  if (f == 'u') {
    kitty(p, fields);
    return;
  }
  if (f == '~' || f == '^' || f == '$' || f == '@') {
    int s = TildeKey(first);
    if (s < 0) return;
    Mods m = ModsOf(mods);
    if (f == '^' || f == '@') m.ctrl = true;
    if (f == '$' || f == '@') m.shift = true;
    noteLocks(mods);
    push(SpecialKey(s, m));
    return;
  }
  if (f == 'Z') {
    push(key::ShiftTab);
    return;
  }
  int s = LetterKey(f);
  if (s < 0) return;
  Mods m = ModsOf(mods);
  if (f >= 'a' && f <= 'd') m.shift = true;
  // ESC [ 2 P and the like are no keys; F1-F4 come with 1;mods or nothing.
  if (f >= 'P' && f <= 'S' && first > 1) return;
  noteLocks(mods);
  push(SpecialKey(s, m));
}

void KeyDecoder::kitty(const int (*p)[3], int fields) {
  int code = p[0][0];
  int mods = fields >= 2 && p[1][0] > 0 ? p[1][0] : 1;
  int event = fields >= 2 ? p[1][1] : -1;
  if (code < 0 || event == 3) return;  // key releases are not keys
  noteLocks(mods);
  Mods m = ModsOf(mods);
  switch (code) {
    case 27: push(m.alt ? MakeKey(0x01, 0) : key::Esc); return;
    case 13: push(m.ctrl ? MakeKey(0x1C, 0x0A) : m.alt ? MakeKey(0x1C, 0) : key::Enter); return;
    case 9:
      push(m.ctrl ? MakeKey(0x94, 0) : m.alt ? MakeKey(0xA5, 0) : m.shift ? key::ShiftTab : key::Tab);
      return;
    case 8: case 127:
      push(m.ctrl ? MakeKey(0x0E, 0x7F) : m.alt ? MakeKey(0x0E, 0) : key::Backspace);
      return;
    default: break;
  }
  if (code >= 57399 && code <= 57426) {  // the keypad, reported apart
    static constexpr char kPadText[] = "0123456789./*-+\r=,";
    static constexpr int kPadKeys[] = {kLeft, kRight, kUp, kDown, kPgUp, kPgDn, kHome, kEnd, kInsert, kDelete};
    int i = code - 57399;
    if (i < 18) {
      char t = kPadText[i];
      push(t == '\r' ? key::Enter : CharKey(static_cast<std::uint8_t>(t)));
    } else {
      push(SpecialKey(kPadKeys[i - 18], m));
    }
    return;
  }
  if (code >= 0xE000 && code <= 0xF8FF) return;  // other functional keys of the protocol
  bool ascii = code > 0x20 && code < 0x7F;
  if (m.ctrl && ascii) {
    int c = code >= 'a' && code <= 'z' ? code - 32 : code;
    if (c >= '@' && c <= '_') push(c == '[' ? key::Esc : CharKey(static_cast<std::uint8_t>(c - '@')));
    return;
  }
  if (m.alt && ascii) {
    pushAlt(static_cast<std::uint8_t>(code));
    return;
  }
  char32_t u = static_cast<char32_t>(code);
  if (fields >= 3 && p[2][0] > 0) {
    u = static_cast<char32_t>(p[2][0]);  // the text the key produced
  } else if (m.shift) {
    if (p[0][1] > 0) u = static_cast<char32_t>(p[0][1]);
    else if (code >= 'a' && code <= 'z') u = static_cast<char32_t>(code - 32);
  }
  if (u == ' ') push(key::Space);
  else if (u > 0x20) pushText(u);
}

}  // namespace qz
