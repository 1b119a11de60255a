/*
 * Builds the file name of an exported image from a pattern, checks such a pattern, and tells
 * whether a given name could have come from one. All three jobs start from Split, which cuts the
 * pattern into literal texts and fields: ImageName fills the pieces in, IsGoodNamePattern tests
 * them, and Matches walks them against a name. Nothing is kept between calls. The widths used for
 * writing numbers (at least three digits for {n}, one for {page} and {obj}) must agree with the
 * least lengths Matches accepts, or names made here would no longer be recognised.
 */
#include "ImageName.h"

#include <cstdio>
#include <vector>

namespace {

enum class Field { Text, Title, Page, Number, Object };

struct Piece {
    Field field = Field::Text;
    std::string text; // Text only
};

// The pattern cut into texts and fields; false on an unknown field or a lone brace.
bool Split(const std::string& pattern, std::vector<Piece>& pieces, std::string& why) {
    pieces.clear();
    std::string text;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '}') {
            why = "has a '}' that closes no field";
            return false;
        }
        if (c != '{') {
            text += c;
            continue;
        }
        // The first '}' ends the field, so a second '{' before it becomes part of the name:
        // "{a{n}" gives the unknown field "a{n".
        const size_t close = pattern.find('}', i);
        if (close == std::string::npos) {
            why = "has a '{' that is not closed";
            return false;
        }
        const std::string name = pattern.substr(i + 1, close - i - 1);
        Piece piece;
        if (name == "title")
            piece.field = Field::Title;
        else if (name == "page")
            piece.field = Field::Page;
        else if (name == "n")
            piece.field = Field::Number;
        else if (name == "obj")
            piece.field = Field::Object;
        else {
            why = "has an unknown field {" + name + "} (known: {title}, {page}, {n}, {obj})";
            return false;
        }
        // The text gathered so far goes in ahead of the field. Empty text is not stored and two
        // texts are never neighbours: "a{n}b" gives Text, Number, Text.
        if (!text.empty())
            pieces.push_back({Field::Text, text});
        text.clear();
        pieces.push_back(piece);
        // The loop's ++i then steps past the closing brace.
        i = close;
    }
    if (!text.empty())
        pieces.push_back({Field::Text, text});
    return true;
}

// Pads with zeros to width and writes longer values whole: (7, 3) gives "007" and (1234, 3) gives
// "1234". A negative value is written as 0, so no minus sign gets into a name.
std::string Digits(int value, int width) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%0*d", width, value < 0 ? 0 : value);
    return digits;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether name[at..] starts with pieces[k..] followed by "." and an image extension.
bool Matches(const std::string& name, size_t at, const std::vector<Piece>& pieces, size_t k,
             const std::string& title) {
    if (k == pieces.size()) {
        if (at >= name.size() || name[at] != '.')
            return false;
        // The whole rest of the name has to equal an extension, so a name with anything behind its
        // extension does not match.
        const std::string extension = name.substr(at + 1);
        for (int kind = 0; kind < kImageKinds; ++kind)
            if (extension == ImageKindExtension(static_cast<ImageKind>(kind)))
                return true;
        return false;
    }
    const Piece& piece = pieces[k];
    if (piece.field == Field::Text || piece.field == Field::Title) {
        const std::string& text = piece.field == Field::Text ? piece.text : title;
        // compare would throw for a start beyond the end of name, but at only moves past
        // characters already matched, so it is at most name.size().
        return name.compare(at, text.size(), text) == 0 &&
               Matches(name, at + text.size(), pieces, k + 1, title);
    }
    // A number: every run of digits it could be, shortest first.
    const size_t least = piece.field == Field::Number ? 3 : 1;
    size_t end = at;
    while (end < name.size() && IsDigit(name[end]))
        ++end;
    // Trying each length matters when digits follow the field: for {n} and then the text "5",
    // "0125" matches as 012 and 5, which taking all four digits would miss.
    for (size_t length = least; at + length <= end; ++length)
        if (Matches(name, at + length, pieces, k + 1, title))
            return true;
    return false;
}

} // namespace

std::string ImageName(const std::string& root, const std::string& pattern, int page, int number,
                      int object, ImageKind kind) {
    if (pattern.empty())
        return ImageFileName(root, number, kind);
    const size_t slash = root.rfind('/');
    // The slash stays with the folder: "out/a/doc" gives "out/a/" and the title "doc".
    const std::string folder = slash == std::string::npos ? "" : root.substr(0, slash + 1);
    const std::string title = slash == std::string::npos ? root : root.substr(slash + 1);
    std::vector<Piece> pieces;
    std::string why;
    if (!Split(pattern, pieces, why))
        return ImageFileName(root, number, kind); // refused at the command line already
    std::string name = folder;
    for (const Piece& piece : pieces) {
        switch (piece.field) {
        case Field::Text:
            name += piece.text;
            break;
        case Field::Title:
            name += title;
            break;
        case Field::Page:
            name += Digits(page, 1);
            break;
        case Field::Number:
            name += Digits(number, 3);
            break;
        case Field::Object:
            name += Digits(object, 1);
            break;
        }
    }
    return name + "." + ImageKindExtension(kind);
}

bool IsGoodNamePattern(const std::string& pattern, std::string& why) {
    std::vector<Piece> pieces;
    if (!Split(pattern, pieces, why))
        return false;
    if (pattern.find('/') != std::string::npos || pattern.find("..") != std::string::npos) {
        why = "must name a file inside its folder: no '/' and no \"..\"";
        return false;
    }
    // Where char is signed, bytes from 0x80 up, as in UTF-8 letters, would compare as negative and
    // be refused without the cast.
    for (const char c : pattern) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            why = "must not hold control characters";
            return false;
        }
    }
    bool bTitle = false;
    bool bNumber = false;
    const Piece* last = nullptr; // the last field, or the last text holding a non-digit
    for (const Piece& piece : pieces) {
        bTitle = bTitle || piece.field == Field::Title;
        bNumber = bNumber || piece.field == Field::Number;
        if (piece.field == Field::Text) {
            // A text of digits leaves last at the field before it, so "{title}12{n}" is refused
            // just like "{title}{n}".
            if (piece.text.find_first_not_of("0123456789") != std::string::npos)
                last = &piece;
            continue;
        }
        if (last && last->field != Field::Text) {
            why = "must keep its fields apart by a text that is not only digits (\"{title}-{n}\", "
                  "not \"{title}{n}\"), or names could run together";
            return false;
        }
        last = &piece;
    }
    if (!bTitle || !bNumber) {
        why = "must hold {title} and {n}, which tell files of different documents and images "
              "apart";
        return false;
    }
    return true;
}

bool IsNameOfPattern(const std::string& name, const std::string& pattern,
                     const std::string& title) {
    std::vector<Piece> pieces;
    std::string why;
    if (!Split(pattern.empty() ? kDefaultNamePattern : pattern, pieces, why))
        return false;
    return Matches(name, 0, pieces, 0, title);
}
