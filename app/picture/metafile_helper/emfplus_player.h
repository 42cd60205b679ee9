// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/picture/metafile_helper/dib_image.h"
#include "app/picture/metafile_helper/emfplus_objects.h"

#include <QPainter>
#include <QTransform>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace metafile_helper {

// Plays the EMF+ records an EMF file carries in its comments onto a painter. Device units
// are the EMF's own, which `deviceToOutput` maps to the output pixels.
class EmfPlusPlayer
{
public:
    // `fileSize` bounds what an object continued over several records may claim; `depth` is
    // how deep in metafiles drawn as images this one is.
    EmfPlusPlayer(QPainter& painter, QTransform deviceToOutput, DibBudget& budget,
        std::size_t fileSize, int depth);

    // Plays the records of one comment (the bytes after its "EMF+" mark). Throws
    // std::runtime_error when a record's size or a count in it does not fit.
    void play(std::string_view records);

    // Whether the EMF's own drawing records are to be drawn now: after a GetDC record, until
    // the next EMF+ records.
    bool drawsGdi() const { return gdi_; }

    // The first record of the first comment: whether it is a header saying that the EMF
    // records alone draw the picture too.
    static bool headerSaysDual(std::string_view records);

private:
    struct State
    {
        QTransform world;
        std::uint32_t pageUnit = 1;
        double pageScale = 1;
        QTransform container; // page pixels to device units
        std::optional<QPainterPath> clip; // output pixels; none: everywhere
        std::optional<QPainterPath> containerClip;
        bool antialias = true;
        bool textAntialias = true;
        bool sourceCopy = false;
        double pixelOffset = 0;
    };
    struct Pending
    {
        std::uint32_t id = 0, type = 0;
        std::uint64_t total = 0;
        std::string data;
    };

    void record(std::uint16_t type, std::uint16_t flags, RecordReader& r);
    void object(std::uint16_t flags, RecordReader& r);
    void transformRecord(std::uint16_t type, std::uint16_t flags, RecordReader& r);
    void stateRecord(std::uint16_t type, std::uint16_t flags, RecordReader& r);
    void clipRecord(std::uint16_t type, std::uint16_t flags, RecordReader& r);
    void shapeRecord(std::uint16_t type, std::uint16_t flags, RecordReader& r);
    void drawImage(std::uint16_t flags, RecordReader& r, bool points);
    void drawString(std::uint16_t flags, RecordReader& r);
    void drawDriverString(std::uint16_t flags, RecordReader& r);

    template <typename T> const T* objectAs(std::uint32_t id) const;
    double pagePixelsPerUnit() const;
    QTransform worldToOutput() const;
    void prepare(const QTransform& toOutput);
    // The brush of a drawing record: its colour (`flags` say so) or its object.
    std::optional<PlusBrush> brushOf(std::uint16_t flags, std::uint32_t brush) const;
    void fill(const QPainterPath& path, std::uint16_t flags, std::uint32_t brush);
    void stroke(const QPainterPath& path, std::uint32_t pen);
    void combineClip(const std::optional<QPainterPath>& area, std::uint32_t mode);
    void drawMetafile(const std::string& bytes, const QPolygonF& corners);
    std::optional<QFont> qtFont(std::uint32_t id, double& em) const;
    bool drawableText(double em, const QTransform& t) const;

    QPainter& painter_;
    QTransform deviceToOutput_;
    DibBudget& budget_;
    std::size_t fileSize_;
    int depth_;
    double dpi_ = 96;
    bool gdi_ = false;
    bool ended_ = false;
    State state_;
    QPointF renderingOrigin_;
    std::vector<std::pair<std::uint32_t, State>> saved_;
    std::array<PlusObject, 64> objects_;
    std::optional<Pending> pending_;
    // The clip last given to the painter in this comment's records; none: not given yet.
    std::optional<std::optional<QPainterPath>> clipSet_;
};

} // namespace metafile_helper
