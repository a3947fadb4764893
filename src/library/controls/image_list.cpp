/*
 * Holds icons in one vector that is searched from the front, beside two helpers for screen
 * measures and open windows. A null picture is the sign of a missing key, which both the existence
 * test and the overlay rely on. Overlays go back through `add`, so a composed icon is found like
 * any other.
 */
#include "library/controls/image_list.h"

#include "platform/values/text.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace telvoran {

void ImageList::add(const QString& key, const QPixmap& picture, const QString& tag)
{
    // The old entry goes first, so adding a key again replaces its picture and tag and moves it to
    // the end.
    std::erase_if(m_images, [&key](const Image& image) { return sameText(image.key, key); });
    m_images.push_back({trimRight(key), picture, tag});
}

bool ImageList::existeIcono(const QString& key) const
{
    return !getIcono(key).isNull();
}

QPixmap ImageList::getIcono(const QString& key) const
{
    const auto found = std::ranges::find(m_images, trimRight(key), &Image::key);
    return found == m_images.end() ? QPixmap() : found->picture;
}

Array ImageList::getIconos(bool all) const
{
    Array keys(static_cast<int>(m_images.size()) + 1);
    for (const Image& image : m_images) {
        // Counting from `tope` rather than from the loop leaves no gap where a tagged image is
        // skipped.
        if (all || isBlank(image.tag))
            keys.assign(keys.tope() + 1, {image.key});
    }
    return keys;
}

bool ImageList::overlay(const QString& backgroundKey, const QString& foregroundKey)
{
    QPixmap composed = getIcono(trimBlanks(backgroundKey));
    const QPixmap foreground = getIcono(trimBlanks(foregroundKey));
    if (composed.isNull() || foreground.isNull())
        return false;
    // `composed` is a copy, so the stored background stays as it was. The foreground is stretched
    // to the background's size, and the temporary painter ends with this statement, before the
    // picture is stored.
    QPainter(&composed).drawPixmap(composed.rect(), foreground);
    add(trimBlanks(backgroundKey) + u'.' + trimBlanks(foregroundKey), composed);
    return true;
}

std::shared_ptr<ImageList> iniciarIconos()
{
    QPixmap empty(16, 16);
    empty.fill(Qt::transparent);
    auto images = std::make_shared<ImageList>();
    images->add("none", empty, "placeholder");
    return images;
}

double convertPixelsToTwips(double pixels, Qt::Orientation direction)
{
    constexpr double twipsPerInch = 1440;
    const QScreen* screen = QApplication::primaryScreen();
    // At 96 dots per inch, 10 pixels are 10 * 1440 / 96 = 150 twips.
    return pixels * twipsPerInch
           / (direction == Qt::Horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY());
}

QWidget* findFormByTag(const QString& tag)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && beginsWith(window->objectName(), tag))
            return window;
    }
    return nullptr;
}

} // namespace telvoran
