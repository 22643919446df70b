/*
 * Cuts a text once, in the constructor, into pieces described by bounds_: the start of each piece
 * in rising order, then the text's size, so n pieces have n + 1 bounds. At, Before and After turn
 * an offset into a piece's index with PieceIndex, step by none or one, and let Piece fetch the
 * text or answer for an index outside the range. Offsets count UTF-16 units throughout.
 */
#include "framework/accessibility/TextBoundaries.h"

#include <algorithm>

namespace {

enum class Kind { Word, Space, Other };

Kind KindOf(char32_t c) {
    if (QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == '_') return Kind::Word;
    if (QChar::isSpace(c)) return Kind::Space;
    return Kind::Other;
}

bool EndsSentence(QChar c) {
    return c == '.' || c == '!' || c == '?';
}

}  // namespace

TextBoundaries::TextBoundaries(QString text, QAccessible::TextBoundaryType type)
    : text_(std::move(text)), type_(type) {
    switch (type_) {
        case QAccessible::CharBoundary:
            CutIntoCharacters();
            break;
        case QAccessible::WordBoundary:
            CutIntoWords();
            break;
        case QAccessible::SentenceBoundary:
            CutIntoSentences();
            break;
        default:
            // One line: its paragraph, its line and the whole text are all of it.
            if (!text_.isEmpty()) bounds_.push_back(0);
            break;
    }
    // Closes the last piece. An empty text has this bound alone, {0}, and so no pieces.
    bounds_.push_back(text_.size());
}

// Moves on by at least one unit, which is what ends the loops that step with it. An "e" followed
// by a combining accent ends at 2, so the two stay one character.
int TextBoundaries::CharacterEnd(int offset) const {
    const int size = text_.size();
    int end = offset + (QChar::requiresSurrogates(CodePointAt(offset)) ? 2 : 1);
    while (end < size && text_.at(end).isMark()) ++end;
    return end;
}

// Half a surrogate pair standing alone is returned as its own value, and CharacterEnd then counts
// it as one unit.
char32_t TextBoundaries::CodePointAt(int offset) const {
    const QChar c = text_.at(offset);
    if (c.isHighSurrogate() && offset + 1 < text_.size() && text_.at(offset + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text_.at(offset + 1));
    return c.unicode();
}

void TextBoundaries::CutIntoCharacters() {
    for (int at = 0; at < text_.size(); at = CharacterEnd(at)) bounds_.push_back(at);
}

void TextBoundaries::CutIntoWords() {
    Kind previous = Kind::Space;
    for (int at = 0; at < text_.size(); at = CharacterEnd(at)) {
        const Kind kind = KindOf(CodePointAt(at));
        // The test for 0 is needed because previous starts as Space: a text that opens with a
        // space would otherwise lose its first bound. "ab, c" is cut at 0, 2, 3 and 4.
        if (at == 0 || kind != previous) bounds_.push_back(at);
        previous = kind;
    }
}

void TextBoundaries::CutIntoSentences() {
    const int size = text_.size();
    if (size > 0) bounds_.push_back(0);
    for (int at = 0; at < size; ++at) {
        if (!EndsSentence(text_.at(at))) continue;
        // A sentence keeps its marks and the spaces after them.
        int next = at + 1;
        while (next < size && EndsSentence(text_.at(next))) ++next;
        // Marks with no space after them end no sentence, so "3.5" stays whole; at the text's end
        // the constructor adds the bound.
        if (next == size || !text_.at(next).isSpace()) {
            at = next - 1;
            continue;
        }
        while (next < size && text_.at(next).isSpace()) ++next;
        // "Hi. Yes" gets a bound at 4. Spaces that run to the end add none, which would make an
        // empty last piece.
        if (next < size) bounds_.push_back(next);
        at = next - 1;
    }
}

int TextBoundaries::PieceIndex(int offset) const {
    const int size = text_.size();
    const int pieces = static_cast<int>(bounds_.size()) - 1;
    offset = std::clamp(offset, 0, size);
    // For characters this is one past the last piece, so At finds nothing at the end while Before
    // finds the last character.
    if (offset == size) return type_ == QAccessible::CharBoundary ? pieces : pieces - 1;
    // The last bound not above the offset starts its piece: with bounds 0, 2, 3, 5, offset 2 finds
    // 3 as the first greater one, at index 2, and gives piece 1.
    const auto after = std::upper_bound(bounds_.begin(), bounds_.end(), offset);
    return static_cast<int>(after - bounds_.begin()) - 1;
}

QString TextBoundaries::Piece(int index, int* start, int* end) const {
    const int pieces = static_cast<int>(bounds_.size()) - 1;
    if (index < 0 || index >= pieces) {
        *start = *end = index < 0 ? 0 : static_cast<int>(text_.size());
        return QString();
    }
    *start = bounds_[index];
    *end = bounds_[index + 1];
    return text_.mid(*start, *end - *start);
}

QString TextBoundaries::At(int offset, int* start, int* end) const {
    return Piece(PieceIndex(offset), start, end);
}

QString TextBoundaries::Before(int offset, int* start, int* end) const {
    return Piece(PieceIndex(offset) - 1, start, end);
}

QString TextBoundaries::After(int offset, int* start, int* end) const {
    return Piece(PieceIndex(offset) + 1, start, end);
}
