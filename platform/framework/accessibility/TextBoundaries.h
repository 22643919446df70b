#pragma once

#include <QAccessible>
#include <QString>
#include <vector>

// A one-line text cut into the pieces a screen reader asks for at an offset: characters,
// words (with the runs of spaces and of other signs between them as pieces of their own),
// sentences, or the whole line. Worked out here, never by the toolkit, whose search of
// a field's text by word does not return on some texts, a password's bullets among them.
class TextBoundaries {
public:
    TextBoundaries(QString text, QAccessible::TextBoundaryType type);

    // The piece at, before or after an offset and where it starts and ends. An offset
    // past either end counts as that end; at the end stands the last piece, but for
    // characters, where nothing does. Where there is no such piece, an empty text at
    // the nearer end.
    QString At(int offset, int* start, int* end) const;
    QString Before(int offset, int* start, int* end) const;
    QString After(int offset, int* start, int* end) const;

private:
    void CutIntoCharacters();
    void CutIntoWords();
    void CutIntoSentences();
    char32_t CodePointAt(int offset) const;
    // Where the character at an offset, with the marks that follow it, ends.
    int CharacterEnd(int offset) const;
    int PieceIndex(int offset) const;
    QString Piece(int index, int* start, int* end) const;

    QString text_;
    QAccessible::TextBoundaryType type_;
    // Where each piece starts, and where the text ends.
    std::vector<int> bounds_;
};
