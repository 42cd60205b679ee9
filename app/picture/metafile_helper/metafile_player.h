#pragma once

#include <QImage>
#include <QPainter>
#include <QSize>
#include <string_view>

namespace metafile_helper {

// Plays a WMF or EMF file's records onto a white picture of `pixels`, the frame its header
// records filling it. Throws std::runtime_error when the file's structure is unusable (a
// record past the file's end, counts past their bounds) or the pixels cannot be allocated.
QImage playMetafile(std::string_view bytes, QSize pixels);

// The players of each kind, onto a painter over `pixels` output pixels.

void playEmf(std::string_view bytes, QPainter& painter, QSize pixels);
void playWmf(std::string_view bytes, QPainter& painter, QSize pixels);

} // namespace metafile_helper
