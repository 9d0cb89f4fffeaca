// TQRMatrix: the modules of one QR symbol with its quiet zone, row 0 at the
// top and column 0 at the left of the symbol as it is read (not mirrored,
// not turned).
//
// Threads: a plain value.
#pragma once

#include <cstddef>
#include <vector>

namespace mosvik::qr {

struct TQRMatrix {
    int side = 0;           // modules a side, quiet zone included (0: no symbol)
    std::vector<bool> dark; // row-major, side × side

    // False for any module outside the matrix, so callers may ask freely.
    bool IsBlack(int row, int column) const {
        if (row < 0 || column < 0 || row >= side || column >= side)
            return false;
        return dark[static_cast<std::size_t>(row) * static_cast<std::size_t>(side) +
                    static_cast<std::size_t>(column)];
    }
    bool operator==(const TQRMatrix& o) const { return side == o.side && dark == o.dark; }
    bool operator!=(const TQRMatrix& o) const { return !(*this == o); }
};

} // namespace mosvik::qr
