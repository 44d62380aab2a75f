// A class with an element of its own in the project file.
#pragma once

class QDomDocument;
class QDomElement;
class QDomNode;

namespace studio {

class Serializable {
public:
    // Appends the object's element to `parent`; nothing for a null parent.
    virtual void serialize(QDomDocument& document, QDomNode& parent) const = 0;
    // Fills the object from its element.
    virtual bool deserialize(const QDomElement& element);

protected:
    // Objects are never deleted through this interface.
    ~Serializable() = default;
};

}  // namespace studio
