#pragma once

#include "library/arrays.h"

#include <QPixmap>

namespace telvoran {

/// The small icons that lists and trees share, by key.
class ImageList {
public:
    /// An icon with a tag is for the program's own use, and is not offered to the user.
    void add(const QString& key, const QPixmap& picture, const QString& tag = {});

    /// Whether there is an icon of that key, trailing blanks aside.
    [[nodiscard]] bool existeIcono(const QString& key) const;
    /// A null picture when there is none.
    [[nodiscard]] QPixmap getIcono(const QString& key) const;
    /// The keys of the icons without a tag, or of all, in one column; `tope` is their number.
    [[nodiscard]] Array getIconos(bool all = false) const;
    /// Adds "background.foreground": the one drawn over the other. False when either is missing.
    bool overlay(const QString& backgroundKey, const QString& foregroundKey);

private:
    struct Image {
        QString key;
        QPixmap picture;
        QString tag;
    };

    std::vector<Image> m_images;
};

/// A list to be shared, which starts with the empty icon "none".
std::shared_ptr<ImageList> iniciarIconos();

/// Pixels of the screen in twips, of which an inch has 1440.
double convertPixelsToTwips(double pixels, Qt::Orientation direction);

/// The first open window whose object name begins with the tag, or null.
QWidget* findFormByTag(const QString& tag);

} // namespace telvoran
