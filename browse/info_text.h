#pragma once

#include <QString>
#include <QtGlobal>

// The texts of the file-information frame.

// Size on disk: kilobytes rounded half to even ("3KB"), or bytes when that gives "0KB"
// ("511bytes"). Throws forms::Error when the kilobyte figure is above 32767.
QString sizeText(qint32 length);

// Picture size: width " X " height, each with at most 7 significant digits ("640 X 480").
QString pixelSizeText(float width, float height);
