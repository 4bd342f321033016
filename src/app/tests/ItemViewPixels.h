#pragma once
// What the user sees of the rows of a list: whether a row's text is painted blue, and the colour a cell
// is filled with, read from the list as it is drawn on the screen.
#include <QAbstractItemView>
#include <QColor>
#include <QImage>
#include <QPixmap>

namespace lu::app::test {

inline QImage RowPixels(QAbstractItemView* view, int row, int column = 0) {
    const QModelIndex index = view->model()->index(row, column, view->rootIndex());
    view->scrollTo(index);
    return view->viewport()->grab(view->visualRect(index)).toImage();
}

// Some pixel of the row is clearly blue (the text of an item drawn blue).
inline bool RowTextIsBlue(QAbstractItemView* view, int row) {
    const QImage image = RowPixels(view, row);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 180 && c.red() < 90 && c.green() < 90) return true;
        }
    return false;
}

// The colour of the cell's bottom right corner, where no text is drawn.
inline QColor CellFill(QAbstractItemView* view, int row, int column) {
    const QImage image = RowPixels(view, row, column);
    return image.isNull() ? QColor() : image.pixelColor(image.width() - 3, image.height() - 3);
}

} // namespace lu::app::test
