/*
 * Collects emitted text as a sequence of pieces: runs of plain text, marks, or a nested TextBlocks
 * filling a mark. Emit turns a string exactly equal to one of the constructor's marks into a mark
 * piece. Other text is appended to the last text piece while it has spare capacity; otherwise a
 * new piece is reserved, with block sizes doubling up to 1 MiB. Places lists the marks in order,
 * and Fill attaches text to one of them. AppendTo and WriteTo drain every piece, nested ones
 * included, and leave the object empty.
 */
#include "report/TextBlocks.h"

#include <algorithm>
#include <cstring>

namespace {

// 1 << 20 = 1,048,576 bytes caps the capacity reserved for a new piece, except when one emitted
// string is longer.
constexpr size_t kLargestBlock = size_t{1} << 20;

}  // namespace

TextBlocks::TextBlocks(std::vector<std::string> marks) : marks_(std::move(marks)) {}

TextBlocks::~TextBlocks() = default;

void TextBlocks::Emit(char c) { Emit(&c, 1); }

void TextBlocks::Emit(const std::string& s) { Emit(s.data(), s.size()); }

void TextBlocks::Emit(const char* s) { Emit(s, std::strlen(s)); }

void TextBlocks::Emit(const char* s, size_t length) {
    for (size_t m = 0; m < marks_.size(); ++m) {
        // Only an emit equal to a whole mark matches; a mark inside longer text stays plain text.
        // If two marks are equal, the first one's index is used.
        if (marks_[m].size() == length && std::memcmp(marks_[m].data(), s, length) == 0) {
            pieces_.push_back({std::string(), static_cast<int>(m), nullptr});
            return;
        }
    }
    // A new text piece is needed when there is none yet, when the last piece is a mark (text after
    // it must stay after it), or when the new text does not fit the spare capacity.
    if (pieces_.empty() || pieces_.back().mark >= 0 ||
        pieces_.back().text.capacity() - pieces_.back().text.size() < length) {
        // The block size doubles before each new piece and stops at kLargestBlock.
        blockSize_ = std::min(blockSize_ * 2, kLargestBlock);
        pieces_.emplace_back();
        // std::max lets a single oversized emit fit in one piece: a 3 MiB string gets a 3 MiB
        // piece.
        pieces_.back().text.reserve(std::max(blockSize_, length));
    }
    pieces_.back().text.append(s, length);
    // size_ counts only this object's own text; fillings are added by Size.
    size_ += length;
}

std::vector<int> TextBlocks::Places() const {
    std::vector<int> places;
    for (const auto& piece : pieces_) {
        if (piece.mark >= 0) places.push_back(piece.mark);
    }
    return places;
}

void TextBlocks::Fill(size_t place, std::unique_ptr<TextBlocks> text) {
    for (auto& piece : pieces_) {
        // `place` counts mark pieces only, and 0 is the first one; a mark that already has a
        // filling still counts. If `place` is past the last mark, the loop ends without a match
        // and `text` is destroyed unused.
        if (piece.mark >= 0 && place-- == 0) {
            piece.filling = std::move(text);
            return;
        }
    }
}

// Marks add nothing to the size; fillings add their own size recursively.
size_t TextBlocks::Size() const {
    size_t size = size_;
    for (const auto& piece : pieces_) {
        if (piece.filling) size += piece.filling->Size();
    }
    return size;
}

void TextBlocks::AppendTo(std::string& output) {
    // Reserving the whole size first makes the appends below grow `output` once. Marks without a
    // filling are dropped.
    output.reserve(output.size() + Size());
    Drain([&](const std::string& text) { output += text; }, [](int) {});
}

void TextBlocks::WriteTo(std::ostream& out, const std::function<void(int mark)>& atPlace) {
    Drain([&](const std::string& text) { out.write(text.data(), static_cast<std::streamsize>(text.size())); }, atPlace);
}

void TextBlocks::Drain(const std::function<void(const std::string& text)>& write,
                       const std::function<void(int mark)>& atPlace) {
    for (auto& piece : pieces_) {
        // The filling is tested before the mark, so a filled mark writes its filling and does not
        // call atPlace.
        if (piece.filling) {
            piece.filling->Drain(write, atPlace);
            piece.filling.reset();
        } else if (piece.mark >= 0) {
            atPlace(piece.mark);
        } else {
            write(piece.text);
            // Swapping with an empty string frees the piece's capacity as soon as it is written,
            // so the output and the pieces do not both stay at full size.
            std::string().swap(piece.text);
        }
    }
    // After draining, the object is empty and can collect new text.
    pieces_.clear();
    size_ = 0;
}
