// TQREncoder: the QR window's encoder object. It holds the data text, the
// error-correction level (0..3 for L, M, Q, H), the requested version and
// the matrix of the last successful encode, with a quiet zone of 4 modules.
//
// The text is encoded as one segment, its mode chosen from the whole text:
// numeric, else alphanumeric, else byte mode; in byte mode the bytes are the
// ISO-8859-1 codes when every character has one, else EF BB BF and the
// UTF-8 text. No ECI. The smallest version that holds the segment at the
// level; the requested version does not change the symbol (zxing's public
// writer takes no version). ZXing's writer chooses the mask.
//
// Batching: between BeginUpdate and EndUpdate setters only record values;
// EndUpdate(true) encodes once when the count returns to 0. Outside a
// batch, SetData and SetLevel encode when the value changes.
//
// A text that does not fit version 40 throws std::runtime_error
// "Trying to store too many bytes"; the matrix stays the last one built
// and the text stays as the data.
//
// Threads: a plain object.
#pragma once

#include "QrMatrix.h"

#include <QByteArray>
#include <QString>

namespace mosvik::qr {

enum class TQRMode { Numeric, Alphanumeric, Byte };

class TQREncoder {
public:
    static constexpr int QuietZone = 4;

    const QString& Data() const { return data_; }
    void SetData(const QString& text);
    int Level() const { return level_; }
    void SetLevel(int level);
    int Version() const { return version_; }
    void SetVersion(int version);

    void BeginUpdate() { ++updating_; }
    void EndUpdate(bool encode);
    // Encodes the held text now.
    void Update();

    const TQRMatrix& Matrix() const { return matrix_; }
    int Columns() const { return matrix_.side; }
    int Rows() const { return matrix_.side; }
    bool IsBlack(int row, int column) const { return matrix_.IsBlack(row, column); }

    // The mode and the bytes the symbol carries for a text.
    static TQRMode ModeOf(const QString& text);
    static QByteArray SegmentBytes(const QString& text);

private:
    QString data_;
    int level_ = 0;
    int version_ = 0;
    int updating_ = 0;
    TQRMatrix matrix_;
};

} // namespace mosvik::qr
