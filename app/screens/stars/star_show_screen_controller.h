#pragma once
// The star page's controller, one per star, registered by the route's binding under the route
// parameter `tag`.

#include "kit/lifecycle.h"

#include <QString>

class StarShowScreenController : public kit::Controller {
    Q_OBJECT
public:
    // The star's id comes from the route parameter `id` when the controller is made.
    explicit StarShowScreenController(QString id) : id_(std::move(id)) {}
    QString id() const { return id_; }

private:
    QString id_;
};
