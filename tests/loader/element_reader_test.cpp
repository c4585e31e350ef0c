/*
 * Tests ElementReader, which reads the attributes of one pugixml element and writes them into Qt
 * properties of a target object. It reports each failed write as a LoadFailure that carries the
 * element's path, the attribute and a message. Each test parses a one-element document with
 * element() and wraps the node in a reader with a path and a target, or nullptr when it only
 * reads. The tests then check lookups, number parsing, writes to properties of every kind, and
 * which errors end the load and which properties are skipped. The last test checks that component
 * names compare ignoring ASCII case only.
 */
#include "loader/ElementReader.h"
#include "loader/LoadContext.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QRect>
#include <QStringList>
#include <QVariant>

#include <stdexcept>

using namespace kestro::loader;

namespace {

// A class whose setter refuses a value, as a control's setter may.
class Refusing : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Value READ Value WRITE setValue)
    Q_PROPERTY(QString Text READ Text WRITE setText)

public:
    int Value() const { return value_; }
    // Throws for any negative value before storing it, so a write of -5 leaves value_ as it was
    // and gives the reader an exception to turn into a LoadFailure.
    void setValue(int v)
    {
        if (v < 0)
            throw std::runtime_error("negative values are not allowed");
        value_ = v;
    }
    QString Text() const { return text_; }
    void setText(const QString& t) { text_ = t; }

private:
    int value_ = 0;
    QString text_;
};

// The returned node only points into doc, so doc must outlive the node and the reader built on it;
// each test keeps doc on its own stack beside the reader.
pugi::xml_node element(pugi::xml_document& doc, const char* xml)
{
    doc.load_string(xml);
    return doc.first_child();
}

TEST(ElementReader, SetterErrorsNameThePlaceAndTheAttribute)
{
    pugi::xml_document doc;
    Refusing target;
    // The attribute Width feeds the property Value: setInt reads the attribute, falls back to 0
    // when it is not a number, and writes the property, so the failure must name the attribute,
    // not the property.
    ElementReader r(element(doc, "<TdbEdit Width=\"-5\" Count=\"7\"/>"), "main/frmMain/TdbEdit", &target);
    try {
        r.setInt("Width", 0, "Value");
        FAIL() << "no error";
    } catch (const LoadFailure& f) {
        EXPECT_EQ(f.path, "main/frmMain/TdbEdit");
        EXPECT_EQ(f.attribute, "Width");
        EXPECT_EQ(f.message, "negative values are not allowed");
    }
    // After a failed write the same reader still works, and Count=7 reaches Value, so a
    // LoadFailure leaves nothing in the reader that blocks later writes.
    r.setInt("Count", 0, "Value");
    EXPECT_EQ(target.Value(), 7);
}

TEST(ElementReader, MissingAttributesAreEmptyTextAndMissingPropertiesAreSkipped)
{
    pugi::xml_document doc;
    Refusing target;
    target.setText("before");
    // A is present but empty while Text is absent; has() tells them apart even though both read as
    // empty text.
    ElementReader r(element(doc, "<X A=\"\"/>"), "main/X", &target);
    EXPECT_FALSE(r.has("Text"));
    EXPECT_TRUE(r.has("A"));
    // With one argument the attribute name is also the property name, so the absent Text attribute
    // writes an empty string over "before".
    r.setText("Text");
    EXPECT_EQ(target.Text(), "");
    // A property the target does not declare is skipped without error, and enumKey on it gives an
    // empty QByteArray.
    EXPECT_NO_THROW(r.setText("Text", "NoSuchProperty"));
    EXPECT_EQ(r.enumKey("NoSuchProperty"), QByteArray());
}

TEST(ElementReader, NumbersFallBackToTheDefaultAsTheirTextWould)
{
    pugi::xml_document doc;
    // No target is needed because integer() and text() only read the element.
    ElementReader r(element(doc, "<X N=\"12\" H=\"$10\" E=\"\" B=\"x1\" T=\"TRUE\" Z=\"0\"/>"), "main/X", nullptr);
    struct { const char* attr; int def; } cases[] = {{"N", 3}, {"H", 3}, {"E", 3}, {"B", 3}, {"T", 3}, {"Missing", 3}};
    for (const auto& c : cases)
        EXPECT_EQ(r.integer(c.attr, c.def), integerOr(r.text(c.attr), c.def)) << c.attr;
    EXPECT_EQ(r.integer("N", 3), 12);
    // A leading $ marks hexadecimal text: $10 reads as 16.
    EXPECT_EQ(r.integer("H", 3), 16);
    // Empty text is not a number, so the default 3 comes back; a missing attribute likewise gives
    // whatever default is passed, here -1.
    EXPECT_EQ(r.integer("E", 3), 3);
    EXPECT_EQ(r.integer("Missing", -1), -1);
}

// Many attributes fill the reader's quick filter of names: every present one
// is still found with its value, and absent ones (other case, a prefix, a
// longer name) are still absent.
TEST(ElementReader, AttributesAreFoundAmongManyAndNearNamesAreAbsent)
{
    // Forty Attr names plus Left and Hint give 42 attributes on one element.
    QByteArray xml = "<TdbEdit";
    for (int i = 0; i < 40; ++i)
        xml += " Attr" + QByteArray::number(i) + "=\"v" + QByteArray::number(i) + "\"";
    xml += " Left=\"10\" Hint=\"\"/>";
    pugi::xml_document doc;
    ElementReader r(element(doc, xml.constData()), "main/frmMain/TdbEdit", nullptr);
    for (int i = 0; i < 40; ++i) {
        const QByteArray name = "Attr" + QByteArray::number(i);
        EXPECT_TRUE(r.has(name.constData())) << name.constData();
        EXPECT_EQ(r.text(name.constData()), QStringLiteral("v%1").arg(i));
    }
    EXPECT_EQ(r.text("Left"), "10");
    EXPECT_TRUE(r.has("Hint"));
    // Lookups are exact and case-sensitive: another case, a prefix, a longer name, a trailing
    // space and the empty name all miss.
    for (const char* absent : {"left", "LEFT", "Lef", "LeftX", "Attr40", "attr1", "Top", "", "Hint ", "Hin", "Attr1x"}) {
        EXPECT_FALSE(r.has(absent)) << absent;
        EXPECT_TRUE(r.text(absent).isEmpty()) << absent;
        // An absent attribute's text has the same isNull() as a present empty one, so callers
        // cannot tell absence from the text alone and must ask has().
        EXPECT_EQ(r.text(absent).isNull(), r.text("Hint").isNull()) << absent;
    }
}

// A few attributes, as most elements have: names that share letters with a
// present one are absent, and each present one is found with its value.
TEST(ElementReader, NearNamesOfAFewAttributesAreAbsent)
{
    pugi::xml_document doc;
    // dbField and dbFilter share the prefix dbFi, and MaxWidth shares letters with MinWidth and
    // MaxHeight, so a lookup that compared only part of a name would wrongly find the near names
    // below.
    ElementReader r(element(doc, "<TdbEdit Name=\"e\" dbField=\"f\" dbFilter=\"(\" MaxWidth=\"4\"/>"), "main/X", nullptr);
    EXPECT_EQ(r.text("Name"), "e");
    EXPECT_EQ(r.text("dbField"), "f");
    EXPECT_EQ(r.text("dbFilter"), "(");
    EXPECT_EQ(r.integer("MaxWidth", 0), 4);
    for (const char* absent : {"Nam", "Names", "dbFiel", "dbFields", "dbFilterX", "MaxWidt", "MinWidth", "MaxHeight", "d"})
        EXPECT_FALSE(r.has(absent)) << absent;
}

// Properties of every kind the loader writes, two of them declared by the
// base class, so each write must reach the class that declares the property.
class KindTarget : public Refusing {
    Q_OBJECT
    Q_PROPERTY(bool Flag MEMBER flag)
    Q_PROPERTY(QStringList Items MEMBER items)
    Q_PROPERTY(Shape Form MEMBER form)
    Q_PROPERTY(Sides Edges READ Edges WRITE setEdges)
    Q_PROPERTY(double Ratio MEMBER ratio)
    Q_PROPERTY(int Fixed READ Fixed)

public:
    // Q_ENUM lets the meta-object map keys to values, so a converter's key shSquare can land on
    // KindTarget::shSquare.
    enum Shape { shNone, shRound, shSquare };
    Q_ENUM(Shape)
    enum Side { sdLeft = 1, sdTop = 2, sdRight = 4 };
    // Sides is a QFlags over Side, registered with Q_FLAG; the bits 1, 2 and 4 follow the order
    // sdLeft, sdTop, sdRight.
    Q_DECLARE_FLAGS(Sides, Side)
    Q_FLAG(Sides)

    int Fixed() const { return 3; }
    Sides Edges() const { return edges; }
    void setEdges(Sides v) { edges = v; }

    bool flag = false;
    QStringList items;
    Shape form = shNone;
    // A default QFlags holds no flags.
    Sides edges;
    double ratio = 0;
};

TEST(ElementReader, WritesReachEveryKindOfProperty)
{
    pugi::xml_document doc;
    KindTarget t;
    // The XML parser decodes &amp; in Caption, so the property receives "Name & more".
    ElementReader r(element(doc, "<X Count=\"12\" Caption=\"Name &amp; more\" Flag=\"True\"/>"), "main/X", &t);
    // Value and Text are declared by Refusing, the base class, so these two writes check that a
    // property is found through inheritance.
    r.setInt("Count", 0, "Value");
    r.setText("Caption", "Text");
    r.setBool("Flag", false);
    r.write("Items", QStringList{"a", "b"});
    static const EnumConverter shapes("TShape", {"shNone", "shRound", "shSquare"}, "shNone");
    // 2 is an index into the converter's list, shSquare, and the property gets the enum value with
    // that key.
    r.writeEnum("Form", shapes, 2);
    static const SetType sides{"TSides", {"sdLeft", "sdTop", "sdRight"}, 1};
    // 0b101 sets positions 0 and 2 of the set type's list, sdLeft and sdRight, which become Side
    // values 1 and 4.
    r.writeSet("Edges", sides, 0b101);
    // The int 3 is converted on the way into the double property, giving 3.0.
    r.write("Ratio", 3); // an int into a double property
    EXPECT_EQ(t.Value(), 12);
    EXPECT_EQ(t.Text(), "Name & more");
    EXPECT_TRUE(t.flag);
    EXPECT_EQ(t.items, QStringList({"a", "b"}));
    EXPECT_EQ(t.form, KindTarget::shSquare);
    EXPECT_EQ(t.edges, KindTarget::Sides(KindTarget::sdLeft | KindTarget::sdRight));
    EXPECT_EQ(t.ratio, 3.0);
    // read back through the same lookups
    EXPECT_EQ(r.read("Value").toInt(), 12);
    // enumKey gives the key of the value now stored, shSquare, not the index 2 that was written.
    EXPECT_EQ(r.enumKey("Form"), "shSquare");
}

// Controls of a file write the same sets again and again: each write still
// gives the value of its own set type and elements.
TEST(ElementReader, EachSetWriteGivesItsOwnElements)
{
    pugi::xml_document doc;
    KindTarget t;
    // An empty element, because this test only writes and reads no attribute.
    ElementReader r(element(doc, "<X/>"), "main/X", &t);
    static const SetType sides{"TSides", {"sdLeft", "sdTop", "sdRight"}, 1};
    // Same type name as sides but with the names reversed, so bit 0 means sdRight here; each write
    // must map bits through its own type's list, not one met earlier under the same name.
    static const SetType reversed{"TSides", {"sdRight", "sdTop", "sdLeft"}, 1};
    // Adds sdBottom, which KindTarget::Side does not declare, so bit 3 sets nothing and 0b1001
    // gives only sdLeft.
    static const SetType wider{"TSides", {"sdLeft", "sdTop", "sdRight", "sdBottom"}, 1};
    using S = KindTarget;
    const struct {
        const SetType& type;
        uint32_t bits;
        S::Sides expected;
    } writes[] = {
        {sides, 0b101, S::Sides(S::sdLeft) | S::sdRight}, {sides, 0b010, S::sdTop},  {sides, 0b101, S::Sides(S::sdLeft) | S::sdRight},
        {reversed, 0b001, S::sdRight},          {sides, 0b001, S::sdLeft}, {wider, 0b1001, S::sdLeft},
        {wider, 0b1001, S::sdLeft},             {sides, 0, {}},            {wider, 0b1010, S::sdTop},
    };
    for (const auto& w : writes) {
        // Every flag is set before each write, so the expected value shows that the write replaces
        // the whole set; bits 0 with sides leaves no flags at all.
        t.edges = S::Sides(S::sdLeft) | S::sdTop | S::sdRight;
        r.writeSet("Edges", w.type, w.bits);
        EXPECT_EQ(t.edges, w.expected) << w.bits;
    }
}

TEST(ElementReader, WrongValuesAndReadOnlyPropertiesEndTheLoadAndUnknownOnesAreSkipped)
{
    pugi::xml_document doc;
    KindTarget t;
    ElementReader r(element(doc, "<X/>"), "main/frmMain/X", &t);
    // A QRect cannot become an int and non-numeric text cannot become a double, so both fail with
    // the same message form; Fixed has READ but no WRITE, so it fails as a property that cannot be
    // set.
    const struct {
        const char* prop;
        QVariant value;
        const char* message;
    } failures[] = {
        {"Value", QVariant::fromValue(QRect(1, 2, 3, 4)), "the value cannot be given to the property Value"},
        {"Ratio", QStringLiteral("not a number"), "the value cannot be given to the property Ratio"},
        {"Fixed", 5, "the property Fixed cannot be set"},
    };
    // Each failing write must throw a LoadFailure with the reader's path and the attribute passed
    // as the third argument.
    for (const auto& f : failures) {
        try {
            r.write(f.prop, f.value, "Attr");
            ADD_FAILURE() << f.prop << ": no error";
        } catch (const LoadFailure& e) {
            EXPECT_EQ(e.path, "main/frmMain/X") << f.prop;
            EXPECT_EQ(e.attribute, "Attr") << f.prop;
            EXPECT_EQ(e.message, f.message) << f.prop;
        }
    }
    // The failed writes leave the target's values as they were.
    EXPECT_EQ(t.Value(), 0);
    EXPECT_EQ(t.ratio, 0.0);
    // An undeclared property is skipped, as in the reading tests, rather than ending the load.
    EXPECT_NO_THROW(r.write("NoSuchProperty", 1));
}

} // namespace

#include "element_reader_test.moc"

// sameTextAscii folds only A to Z onto a to z: pairs 32 apart that are not letters, such as [ and
// { or @ and `, stay different, and letters beyond ASCII keep their case.
TEST(ComponentNames, CompareIgnoringAsciiCaseOnly)
{
    const struct {
        const char16_t* a;
        const char16_t* b;
        bool same;
    } cases[] = {
        {u"edtName", u"EDTNAME", true},
        {u"edt_1", u"Edt_1", true},
        {u"", u"", true},
        {u"edt", u"edt1", false},
        {u"edt[", u"edt{", false},   // "[" and "{" are 32 apart but are not letters
        {u"Ärger", u"ärger", false}, // letters beyond ASCII keep their case
        {u"grid@", u"grid`", false},
    };
    for (const auto& c : cases) {
        const QString a = QString::fromUtf16(c.a), b = QString::fromUtf16(c.b);
        EXPECT_EQ(sameTextAscii(a, b), c.same) << qPrintable(a) << " / " << qPrintable(b);
        // Each pair must also agree with comparing asciiLower of both sides, so the two helpers
        // fold case alike.
        EXPECT_EQ(sameTextAscii(a, b), asciiLower(a) == asciiLower(b)) << qPrintable(a);
    }
}
