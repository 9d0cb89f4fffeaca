// The host operations that printer's marks are drawn with, through the
// automation interfaces: shapes created on a layer, colours and dash
// styles, ranges built by hand, outlines and fills, duplicating and
// transforming (also on a duplicate), bounding boxes, the selectable
// shapes and artistic text.
#include "HostFixture.h"

#include "host/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

namespace mosvik::host::test {
namespace {

using namespace com;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The outline the host gives every created shape; the expected shapes in the first test take it
// before they are compared.
const model::Outline hairline = model::outline(0.2, model::cmyk(0, 0, 0, 100));

// Zeroes the ids of the shape and, recursively, of its children and PowerClip contents, so
// comparisons ignore the fresh ids the host assigns.
model::Shape withoutIds(model::Shape s) {
    s.id = 0;
    for (auto* list : {&s.children, &s.powerClip})
        for (model::Shape& c : *list)
            c = withoutIds(c);
    return s;
}

// ASSERT_TRUE returns only from this helper, so a missing box fails the test, but the calling test
// goes on.
void expectBox(const std::optional<model::Box>& box, double x, double y, double w, double h) {
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->x, x, 1e-9);
    EXPECT_NEAR(box->y, y, 1e-9);
    EXPECT_NEAR(box->width, w, 1e-9);
    EXPECT_NEAR(box->height, h, 1e-9);
}

// A colour some other program made: the host cannot read it.
class ForeignColor : public IVGColor {
public:
    // All methods fail, so the host cannot read the colour. AddRef and Release return 1 and free
    // nothing, which suits the stack instance in BadValuesAreRefusedAndChangeNothing.
    HRESULT QueryInterface(const GUID*, void**) override { return E_NOINTERFACE; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    HRESULT GetTypeInfoCount(uint32_t*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(uint32_t, uint32_t, void**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const GUID*, char16_t**, uint32_t, uint32_t, int32_t*) override {
        return E_NOTIMPL;
    }
    HRESULT Invoke(int32_t, const GUID*, uint32_t, uint16_t, DispParams*, Variant*, void*,
                   uint32_t*) override {
        return E_NOTIMPL;
    }
    HRESULT get_Type(int32_t*) override { return E_NOTIMPL; }
    HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
    HRESULT ConvertToCMYK() override { return E_NOTIMPL; }
};

class MarkOpsTest : public HostTest {
protected:
    // Each test gets a new document, and the helpers below create shapes on its active layer.
    void SetUp() override {
        id = app.newDocument();
        doc = activeDocument();
        layer = host_ops::activeLayer(host());
    }

    // Shapes on the first layer of the first page in stacking order, so back() is the most
    // recently created one, which sits in front.
    std::vector<model::Shape> shapes() { return app.drawing(id).pages[0].layers[0].shapes; }
    model::Shape front() { return shapes().back(); }
    model::Shape current(model::Id shape) { return *model::findShape(app.drawing(id), shape); }

    ComPtr<IVGShape> rectangle(double x, double y, double w, double h) {
        ComPtr<IVGShape> s;
        // The four zero corner radii make a plain rectangle.
        check(layer, layer->CreateRectangle2(x, y, w, h, 0, 0, 0, 0, s.put()));
        return s;
    }
    ComPtr<IVGShape> line(double x1, double y1, double x2, double y2) {
        ComPtr<IVGShape> s;
        check(layer, layer->CreateLineSegment(x1, y1, x2, y2, s.put()));
        return s;
    }
    ComPtr<IVGShape> text(const char16_t* content, const char16_t* font) {
        ComPtr<IVGShape> s;
        check(layer,
              layer->CreateArtisticText(30, 40, content, 0, -1, font, -1, -2, -2, 7, 6, s.put()));
        return s;
    }
    ComPtr<IVGColor> cmyk(double c, double m, double y, double k) {
        ComPtr<IVGColor> colour;
        check(host(), host()->CreateCMYKColor(c, m, y, k, colour.put()));
        return colour;
    }
    ComPtr<IVGShapeRange> range(std::initializer_list<IVGShape*> members) {
        ComPtr<IVGShapeRange> r;
        check(host(), host()->CreateShapeRange(r.put()));
        for (IVGShape* s : members)
            check(r, r->Add(s));
        return r;
    }
    ComPtr<IVGShape> group(std::initializer_list<IVGShape*> members) {
        auto r = range(members);
        ComPtr<IVGShape> g;
        check(r, r->Group(g.put()));
        return g;
    }
    ComPtr<IVGOutline> outlineOf(IVGShape* s) {
        ComPtr<IVGOutline> o;
        check(s, s->get_Outline(o.put()));
        return o;
    }
    ComPtr<IVGFill> fillOf(IVGShape* s) {
        ComPtr<IVGFill> f;
        check(s, s->get_Fill(f.put()));
        return f;
    }
    ComPtr<IVGTextRange> wholeText(IVGShape* s) {
        ComPtr<IVGText> t;
        check(s, s->get_Text(t.put()));
        ComPtr<IVGTextRange> r;
        // Selector 2 gives the whole text; selector 1 is refused in
        // BadValuesAreRefusedAndChangeNothing.
        check(t, t->get_Range(2, r.put()));
        return r;
    }
    model::Box boundingBox(IVGShape* s, bool useOutline) {
        model::Box b;
        check(s, s->GetBoundingBox(&b.x, &b.y, &b.width, &b.height,
                                   useOutline ? VARIANT_TRUE : VARIANT_FALSE));
        return b;
    }

    DocumentId id = 0;
    ComPtr<IVGDocument> doc;
    ComPtr<IVGLayer> layer;
};

TEST_F(MarkOpsTest, EachKindIsCreatedInFrontWithExactValues) {
    // A line segment is stored as an open two-node curve.
    model::Shape lineShape = model::curve({model::polyline({{1, 2}, {50, 60.25}}, false)});
    model::Shape rounded = model::shape(ShapeRectangle, 10, 20, 30, 15);
    rounded.corners = model::Corners{1, 2, 3, 4};
    auto ellipse = [](double x, double y, double w, double h, model::EllipseArcs arcs) {
        model::Shape s = model::shape(ShapeEllipse, x, y, w, h);
        s.arcs = arcs;
        return s;
    };
    using Create = std::function<HRESULT(IVGLayer*, IVGShape**)>;
    const std::vector<std::pair<Create, model::Shape>> cases = {
        {[](IVGLayer* l, IVGShape** s) { return l->CreateLineSegment(1, 2, 50, 60.25, s); },
         lineShape},
        {[](IVGLayer* l, IVGShape** s) {
             return l->CreateRectangle2(10, 20, 30, 15, 4, 3, 2, 1, s);
         },
         rounded},
        {[](IVGLayer* l, IVGShape** s) {
             // A second radius of 0 gives a circle of radius 10 with its box at 90, 90, 20, 20. A
             // 360-degree span from 45 to 405 gives a full ellipse with no arcs.
             return l->CreateEllipse2(100, 100, 10, 0, 45, 405, VARIANT_FALSE, s);
         },
         ellipse(90, 90, 20, 20, {})},
        {[](IVGLayer* l, IVGShape** s) {
             // Radii 10 and 5 give the box 90, 95, 20, 10. The angles -90 and 450 are stored as an
             // arc from 270 to 90.
             return l->CreateEllipse2(100, 100, 10, 5, -90, 450, VARIANT_FALSE, s);
         },
         ellipse(90, 95, 20, 10, {model::EllipseArc, 270, 90})},
        {[](IVGLayer* l, IVGShape** s) {
             // The last flag makes a pie from 30 to 120 degrees; radii 8 and 4 give the box 42,
             // 46, 16, 8.
             return l->CreateEllipse2(50, 50, 8, 4, 30, 120, VARIANT_TRUE, s);
         },
         ellipse(42, 46, 16, 8, {model::EllipsePie, 30, 120})},
    };
    size_t count = 0;
    for (const auto& [create, expected] : cases) {
        ComPtr<IVGShape> made;
        ASSERT_EQ(create(layer.get(), made.put()), S_OK);
        ASSERT_EQ(shapes().size(), ++count);
        model::Shape want = expected;
        want.outline = hairline;
        EXPECT_EQ(withoutIds(front()), want) << "case " << count;
        int32_t type = 0;
        check(made, made->get_Type(&type));
        EXPECT_EQ(type, want.type);
    }
    // One "Create" step per shape, newest first; undoing one step removes the last shape.
    EXPECT_EQ(app.undoSteps(id).size(), cases.size());
    EXPECT_EQ(app.undoSteps(id).front(), u"Create");
    host_ops::undo(doc.get(), 1);
    EXPECT_EQ(shapes().size(), cases.size() - 1);
    EXPECT_TRUE(app.drawing(id).selection.empty()) << "creating selects nothing";
}

TEST_F(MarkOpsTest, CoordinatesAreInTheDocumentsUnit) {
    host_ops::setUnit(doc.get(), UnitInches);
    rectangle(1, 2, 0.5, 0.25);
    // Inches are stored as millimetres: 1, 2, 0.5, 0.25 become 25.4, 50.8, 12.7, 6.35.
    expectBox(model::bounds(front()), 25.4, 50.8, 12.7, 6.35);
    line(0, 0, 1, 1);
    const model::Node end = front().paths[0].nodes[1];
    EXPECT_NEAR(end.x, 25.4, 1e-9);
    EXPECT_NEAR(end.y, 25.4, 1e-9);
    EXPECT_NEAR(front().outline.width, 0.2, 1e-12) << "the default outline is in millimetres";
    ComPtr<IVGShape> r = rectangle(1, 1, 1, 1);
    // Reads back convert to the document's unit, so the box is 1 inch again.
    const model::Box b = boundingBox(r.get(), false);
    EXPECT_NEAR(b.x, 1, 1e-9);
    EXPECT_NEAR(b.width, 1, 1e-9);
}

TEST_F(MarkOpsTest, ArtisticTextTakesDefaultsForUnspecifiedValues) {
    text(u"Mark", nullptr);
    model::Text defaults;
    defaults.text = u"Mark";
    model::Shape made = front();
    // Compared with a default model::Text holding only the content, so every other attribute took
    // its default.
    EXPECT_EQ(made.text, defaults);
    EXPECT_EQ(made.text.font, u"Arial");
    EXPECT_EQ(made.text.size, 12);
    EXPECT_EQ(made.fill, model::uniform(model::cmyk(0, 0, 0, 100)));
    EXPECT_EQ(made.outline, model::Outline{});
    const QSizeF extent = render::textExtent(defaults);
    EXPECT_EQ(made.x, 30);
    EXPECT_EQ(made.y, 40);
    // The size comes from the renderer's extent of the text.
    EXPECT_EQ(made.width, extent.width());
    EXPECT_EQ(made.height, extent.height());

    ComPtr<IVGShape> s;
    // Explicit font, size 8, and 1 for bold, italic and underline override the defaults.
    check(layer, layer->CreateArtisticText(0, 0, u"AB\nC", 1033, 0, u"Courier New", 8, 1, 1, 1, 1,
                                           s.put()));
    const model::Text given = front().text;
    EXPECT_EQ(given.font, u"Courier New");
    EXPECT_EQ(given.size, 8);
    EXPECT_TRUE(given.bold && given.italic && given.underline);
}

TEST_F(MarkOpsTest, TextAttributesKeepTheCornerAndTheScaling) {
    ComPtr<IVGShape> letter = text(u"C", u"Courier New");
    auto range = wholeText(letter.get());
    // The null font keeps Courier New, 24 sets the size and 1 sets bold; italic stays false.
    check(range, range->SetCharAttributes(nullptr, 24, 1, -2, 7));
    model::Shape s = front();
    EXPECT_EQ(s.text.font, u"Courier New");
    EXPECT_EQ(s.text.size, 24);
    EXPECT_TRUE(s.text.bold);
    EXPECT_FALSE(s.text.italic);
    const QSizeF at24 = render::textExtent(s.text);
    expectBox(model::bounds(s), 30, 40, at24.width(), at24.height());

    // Setting the size scales the shape to 4.5 by 4.5 while the corner stays at 30, 40.
    check(letter, letter->put_SizeWidth(4.5));
    check(letter, letter->put_SizeHeight(4.5));
    s = front();
    expectBox(model::bounds(s), 30, 40, 4.5, 4.5);
    double width = 0;
    check(letter, letter->get_SizeWidth(&width));
    EXPECT_NEAR(width, 4.5, 1e-9);

    const model::Matrix scaled = s.matrix;
    // A new text size keeps the scaling matrix. The box therefore follows the ratio of the
    // 12-point extent to the 24-point one times 4.5.
    check(range, range->SetCharAttributes(u"", 12, -2, -2, 7));
    s = front();
    EXPECT_EQ(s.matrix, scaled);
    const QSizeF at12 = render::textExtent(s.text);
    EXPECT_EQ(s.width, at12.width());
    expectBox(model::bounds(s), 30, 40, 4.5 * at12.width() / at24.width(),
              4.5 * at12.height() / at24.height());

    check(range, range->put_Text(u"CC"));
    EXPECT_EQ(front().text.text, u"CC");
    EXPECT_EQ(front().width, render::textExtent(front().text).width());
    // Neither this paragraph call nor the character call with only unspecified values adds an undo
    // step, as the list below shows.
    check(range, range->SetParaAttributes(1));
    check(range, range->SetCharAttributes(nullptr, -1, -2, -2, 7));
    EXPECT_THAT(app.undoSteps(id),
                ElementsAre(u"Text", u"Text", u"Size", u"Size", u"Text", u"Create"));
}

TEST_F(MarkOpsTest, DuplicateMoveAndRotate) {
    ComPtr<IVGShape> original = rectangle(10, 10, 20, 10);
    ComPtr<IVGShape> copy;
    // Offset 5, -3 puts the copy at 15, 7; the original stays put.
    check(original, original->Duplicate(5, -3, copy.put()));
    auto list = shapes();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_NE(list[1].id, list[0].id);
    expectBox(model::bounds(list[1]), 15, 7, 20, 10);
    expectBox(model::bounds(list[0]), 10, 10, 20, 10);

    check(copy, copy->Rotate(90));
    expectBox(model::bounds(front()), 20, 2, 10, 20); // turned about its centre (25, 12)
    // Any turn keeps the centre of the bounds at 25, 12.
    check(copy, copy->Rotate(-30));
    const auto turned = model::bounds(front());
    EXPECT_NEAR(turned->x + turned->width / 2, 25, 1e-9);
    EXPECT_NEAR(turned->y + turned->height / 2, 12, 1e-9);
    check(copy, copy->Move(1, 2));
    const auto moved = model::bounds(front());
    EXPECT_NEAR(moved->x, turned->x + 1, 1e-9);
    EXPECT_NEAR(moved->y, turned->y + 2, 1e-9);
    check(original, original->Move(-10, 0));
    expectBox(model::bounds(shapes()[0]), 0, 10, 20, 10);

    // A group duplicates with its members and contents, all under new ids.
    ComPtr<IVGShape> a = rectangle(0, 0, 1, 1), b = rectangle(2, 0, 1, 1);
    ComPtr<IVGShape> members = group({a.get(), b.get()});
    ComPtr<IVGShape> groupCopy;
    check(members, members->Duplicate(0, 10, groupCopy.put()));
    list = shapes();
    // The group and its two members give three new ids, none of them shared with the original
    // group.
    const auto before = model::idsWithin(list[list.size() - 2]);
    const auto after = model::idsWithin(list.back());
    ASSERT_EQ(after.size(), 3u);
    for (model::Id fresh : after)
        EXPECT_EQ(std::count(before.begin(), before.end(), fresh), 0);
    // The group spans x 0 to 3 and is moved down by 10.
    expectBox(model::bounds(list.back()), 0, 10, 3, 1);
    EXPECT_THAT(app.undoSteps(id),
                ElementsAre(u"Duplicate", u"Group", u"Create", u"Create", u"Move", u"Move",
                            u"Rotate", u"Rotate", u"Duplicate", u"Create"));
}

TEST_F(MarkOpsTest, ApplyToDuplicateLeavesTheShapeAndChangesACopyInFront) {
    VARIANT_BOOL flag = VARIANT_TRUE;
    // The flag starts off.
    check(doc, doc->get_ApplyToDuplicate(&flag));
    EXPECT_EQ(flag, VARIANT_FALSE);
    const std::vector<std::pair<const char*, std::function<HRESULT(IVGShape*)>>> ops = {
        {"Move",
         [](IVGShape* s) {
             return s->Move(3, 4);
         }},
        {"Rotate",
         [](IVGShape* s) {
             return s->Rotate(45);
         }},
        {"SizeWidth",
         [](IVGShape* s) {
             return s->put_SizeWidth(40);
         }},
        {"SizeHeight",
         [](IVGShape* s) {
             return s->put_SizeHeight(5);
         }},
    };
    for (const auto& [name, op] : ops) {
        check(doc, doc->put_ApplyToDuplicate(VARIANT_FALSE));
        ComPtr<IVGShape> direct = rectangle(10, 10, 20, 10);
        // Applied directly, the op gives the reference result, changed. count is taken before the
        // second rectangle is made, so that rectangle lands at index count.
        ASSERT_EQ(op(direct.get()), S_OK) << name;
        const model::Shape changed = front();
        const size_t count = shapes().size();

        check(doc, doc->put_ApplyToDuplicate(VARIANT_TRUE));
        ComPtr<IVGShape> kept = rectangle(10, 10, 20, 10);
        const model::Shape untouched = front();
        const auto steps = app.undoSteps(id).size();
        // With the flag on, the shape stays as it was, and a copy with a new id in front carries
        // the change, all as one undo step.
        ASSERT_EQ(op(kept.get()), S_OK) << name;
        const auto list = shapes();
        ASSERT_EQ(list.size(), count + 2) << name;
        EXPECT_EQ(list[count], untouched) << name;
        EXPECT_NE(list[count + 1].id, untouched.id) << name;
        EXPECT_EQ(withoutIds(list[count + 1]), withoutIds(changed)) << name;
        EXPECT_EQ(app.undoSteps(id).size(), steps + 1) << name << ": one step";
    }
    host_ops::undo(doc.get(), 1);
    check(doc, doc->get_ApplyToDuplicate(&flag));
    // Undo removes the copy but not the flag.
    EXPECT_EQ(flag, VARIANT_TRUE) << "a view setting: undo leaves it";
}

TEST_F(MarkOpsTest, RangesAreBuiltByHandAndGroupsOfGroupsWork) {
    ComPtr<IVGShape> r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = rectangle(10 * i, 0, 5, 5);
    const auto steps = app.undoSteps(id);
    ComPtr<IVGShapeRange> working = range({});
    int32_t count = -1;
    check(working, working->get_Count(&count));
    EXPECT_EQ(count, 0);
    // r[0] is added twice.
    for (IVGShape* s : {r[0].get(), r[1].get(), r[0].get()})
        check(working, working->Add(s));
    check(working, working->get_Count(&count));
    EXPECT_EQ(count, 2) << "a shape is in a range once";
    // Building a range touches no undo steps.
    EXPECT_EQ(app.undoSteps(id), steps) << "ranges change nothing";

    ComPtr<IVGShape> first, second, outer;
    // Grouping leaves the range's members in place, so RemoveAll is needed before building the
    // next one.
    check(working, working->Group(first.put()));
    check(working, working->RemoveAll());
    check(working, working->get_Count(&count));
    EXPECT_EQ(count, 0);
    check(working, working->Add(r[2].get()));
    check(working, working->Add(r[3].get()));
    check(working, working->Group(second.put()));
    check(working, working->RemoveAll());
    check(working, working->Add(first.get()));
    check(working, working->Add(second.get()));
    check(working, working->Group(outer.put()));
    const auto list = shapes();
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0].children.size(), 2u);
    EXPECT_EQ(list[0].children[0].children.size(), 2u);
    EXPECT_EQ(list[0].children[1].children.size(), 2u);

    // The selection shape adds what is selected.
    app.setSelection(id, {list[0].children[0].id});
    check(working, working->RemoveAll());
    check(working, working->Add(host_ops::activeSelection(host()).get()));
    check(working, working->get_Count(&count));
    EXPECT_EQ(count, 1);

    const DocumentId other = app.newDocument();
    // The fixture's layer belongs to the first document, so a range made while the other document
    // is active refuses this shape.
    ComPtr<IVGShape> foreign = rectangle(0, 0, 1, 1); // on the first document's layer
    ComPtr<IVGShapeRange> otherRange;
    check(host(), host()->CreateShapeRange(otherRange.put()));
    EXPECT_EQ(otherRange->Add(foreign.get()), E_INVALIDARG);
    EXPECT_EQ(otherRange->Add(nullptr), E_INVALIDARG);
    app.closeDocument(other);
    app.closeDocument(id);
    // With no document open, a range cannot be created.
    EXPECT_EQ(host()->CreateShapeRange(otherRange.put()), E_FAIL);
}

TEST_F(MarkOpsTest, OutlinePropertiesLeaveWhatIsNotGiven) {
    ComPtr<IVGShape> a = line(0, 0, 10, 0), b = line(0, 5, 10, 5), c = line(0, 9, 10, 9);
    auto both = range({a.get(), group({b.get(), c.get()}).get()});
    // The group counts as one range member, and the call reaches its member lines.
    check(both, both->SetOutlineProperties(0.5, cmyk(0, 100, 100, 0).get(), nullptr));
    ComPtr<IVGOutlineStyle> dashed;
    const int32_t dash[] = {6};
    check(host(), host()->CreateOutlineStyle(2, dash, 0, 0, dashed.put()));
    // Width -1 and a null colour leave what the first call set; only the dashes change.
    check(both, both->SetOutlineProperties(-1, nullptr, dashed.get()));
    // A style with 2 dashes and the single element 6 gives 6 then 4, each followed by a gap of 2.
    const model::Outline want{0.5, model::cmyk(0, 100, 100, 0), {6, 2, 4, 2}, 0, 0};
    auto list = shapes();
    EXPECT_EQ(list[0].outline, want);
    EXPECT_EQ(list[1].children[0].outline, want) << "a group's outlines are its members'";
    EXPECT_EQ(list[1].children[1].outline, want);
    EXPECT_THAT(app.undoSteps(id),
                ElementsAre(u"Outline", u"Outline", u"Group", u"Create", u"Create", u"Create"));

    auto outline = outlineOf(a.get());
    // All values unspecified means no change and so no undo step.
    check(outline, outline->SetProperties(-1, nullptr, nullptr));
    EXPECT_EQ(app.undoSteps(id).size(), 6u) << "a change of nothing makes no step";
    host_ops::setUnit(doc.get(), UnitPoints);
    check(outline, outline->put_Width(1));
    // With points as the unit, 1 is 25.4 / 72 millimetres.
    EXPECT_NEAR(shapes()[0].outline.width, 25.4 / 72, 1e-12);
    ComPtr<IVGColor> registration;
    check(host(), host()->CreateRegistrationColor(registration.put()));
    check(outline, outline->put_Color(registration.get()));
    EXPECT_EQ(shapes()[0].outline.color, model::registration());
    // The null style keeps the dashes.
    check(outline, outline->SetProperties(2, cmyk(1, 2, 3, 4).get(), nullptr));
    EXPECT_EQ(shapes()[0].outline.color, model::cmyk(1, 2, 3, 4));
    EXPECT_EQ(shapes()[0].outline.dashes, want.dashes);
    check(outline, outline->SetNoOutline());
    // Removing the outline gives the empty default, not the hairline new shapes get.
    EXPECT_EQ(shapes()[0].outline, model::Outline{});
    // -1 means "leave" only in SetProperties; here it is refused.
    EXPECT_EQ(outline->put_Width(-1), E_INVALIDARG);
    EXPECT_EQ(outline->put_Color(nullptr), E_INVALIDARG);
}

TEST_F(MarkOpsTest, DashStylesGiveDashCountDashesEachFollowedByAGap) {
    struct Case {
        int32_t count;
        std::vector<int32_t> elements;
        std::vector<double> pattern;
    };
    // Elements fill the dashes in order. Missing ones and values of 0 or below become 4, elements
    // beyond the count are dropped, and every gap is 2.
    const Case cases[] = {
        {4, {0}, {4, 2, 4, 2, 4, 2, 4, 2}},
        {2, {3, 5, 9}, {3, 2, 5, 2}},
        {3, {}, {4, 2, 4, 2, 4, 2}},
        {1, {-1}, {4, 2}},
    };
    ComPtr<IVGShape> s = line(0, 0, 10, 0);
    auto outline = outlineOf(s.get());
    for (const Case& c : cases) {
        ComPtr<IVGOutlineStyle> style;
        // The last two arguments are the array's lower and upper bounds: 2 to 2 + size - 1.
        const int32_t upper = 2 + static_cast<int32_t>(c.elements.size()) - 1;
        check(host(),
              host()->CreateOutlineStyle(c.count, c.elements.empty() ? nullptr : c.elements.data(),
                                         2, upper, style.put()));
        int32_t count = 0;
        check(style, style->get_DashCount(&count));
        EXPECT_EQ(count, c.count);
        check(outline, outline->SetProperties(-1, nullptr, style.get()));
        EXPECT_EQ(front().outline.dashes, c.pattern);
    }
    ComPtr<IVGOutlineStyle> style;
    const std::vector<int32_t> many(65, 1);
    // Counts 0 and 17 are refused, as are 65 elements (bounds 0 to 64). A count with no elements
    // but bounds that claim some gives E_POINTER.
    EXPECT_EQ(host()->CreateOutlineStyle(0, nullptr, 0, -1, style.put()), E_INVALIDARG);
    EXPECT_EQ(host()->CreateOutlineStyle(17, nullptr, 0, -1, style.put()), E_INVALIDARG);
    EXPECT_EQ(host()->CreateOutlineStyle(4, many.data(), 0, 64, style.put()), E_INVALIDARG);
    EXPECT_EQ(host()->CreateOutlineStyle(4, nullptr, 0, 1, style.put()), E_POINTER);
}

TEST_F(MarkOpsTest, FillsAreSetToCopiesAndRemoved) {
    ComPtr<IVGShape> box = rectangle(0, 0, 10, 10), other = rectangle(20, 0, 10, 10);
    auto fill = fillOf(box.get());
    check(fill, fill->ApplyUniformFill(cmyk(10, 20, 30, 40).get()));
    EXPECT_EQ(shapes()[0].fill, model::uniform(model::cmyk(10, 20, 30, 40)));
    int32_t type = 0;
    check(fill, fill->get_Type(&type));
    EXPECT_EQ(type, FillUniform);

    // A colour standing for a place gives what is there now, as a copy.
    ComPtr<IVGColor> there;
    check(fill, fill->get_UniformColor(there.put()));
    auto otherFill = fillOf(other.get());
    // The second box takes the colour's value at this moment, so removing the first box's fill
    // later leaves it.
    check(otherFill, otherFill->ApplyUniformFill(there.get()));
    check(fill, fill->ApplyNoFill());
    EXPECT_EQ(shapes()[0].fill, model::Fill{});
    EXPECT_EQ(shapes()[1].fill, model::uniform(model::cmyk(10, 20, 30, 40)));
    // Two fills applied and one removed make three "Fill" steps.
    EXPECT_THAT(app.undoSteps(id), ElementsAre(u"Fill", u"Fill", u"Fill", u"Create", u"Create"));
}

TEST_F(MarkOpsTest, BoundingBoxesWithAndWithoutOutlines) {
    ComPtr<IVGShape> box = rectangle(10, 10, 20, 10);
    ComPtr<IVGShape> letters = text(u"T", nullptr);
    const model::Box plain = boundingBox(box.get(), false);
    EXPECT_NEAR(plain.x, 10, 1e-9);
    EXPECT_NEAR(plain.width, 20, 1e-9);
    const model::Box outlined = boundingBox(box.get(), true);
    // The 0.2 hairline adds half its width on each side: 10 - 0.1 and 20 + 0.2.
    EXPECT_NEAR(outlined.x, 9.9, 1e-9);
    EXPECT_NEAR(outlined.y, 9.9, 1e-9);
    EXPECT_NEAR(outlined.width, 20.2, 1e-9);
    EXPECT_NEAR(outlined.height, 10.2, 1e-9);
    const model::Box textBox = boundingBox(letters.get(), true);
    // Text has an empty outline, so its box is not widened.
    EXPECT_EQ(textBox.width, front().width) << "no outline, nothing widened";

    ComPtr<IVGShape> a = line(0, 0, 10, 0), b = line(0, 5, 10, 5);
    const model::Box members = boundingBox(group({a.get(), b.get()}).get(), true);
    // Lines at y 0 and 5 give the outlined group -0.1 to 10.1 across and 5.2 high.
    EXPECT_NEAR(members.x, -0.1, 1e-9);
    EXPECT_NEAR(members.height, 5.2, 1e-9);

    auto selection = host_ops::activeSelection(host());
    const model::Box none = boundingBox(selection.get(), true);
    // An empty selection gives a zero box.
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.width, 0);
    // The selection object reads the current selection at each call, so the one taken above now
    // sees both shapes.
    app.setSelection(id, {shapes()[0].id, shapes().back().id});
    host_ops::setUnit(doc.get(), UnitInches);
    const model::Box both = boundingBox(selection.get(), true);
    // In inches, the union spans x -0.1 to 30.1 mm, 30.2 mm wide.
    EXPECT_NEAR(both.x, -0.1 / 25.4, 1e-12);
    EXPECT_NEAR(both.width, 30.2 / 25.4, 1e-12);
}

TEST_F(MarkOpsTest, SelectableShapesAreTheActivePagesVisibleTopLevelShapes) {
    auto named = [](model::Shape s, const char16_t* name) {
        s.name = name;
        return s;
    };
    model::Drawing d;
    model::Page page;
    model::Layer bottom{0, u"Bottom", {}, true}, hidden{0, u"Hidden", {}, false};
    bottom.shapes = {
        named(model::shape(ShapeRectangle, 0, 0, 1, 1), u"a"),
        named(model::group({named(model::shape(ShapeEllipse, 0, 0, 1, 1), u"m")}), u"b")};
    hidden.shapes = {named(model::shape(ShapeRectangle, 0, 0, 1, 1), u"h")};
    model::Layer top{0, u"Top", {named(model::shape(ShapeRectangle, 0, 0, 1, 1), u"t")}, true};
    page.layers = {bottom, hidden, top};
    d.pages = {page};
    const DocumentId marked = app.openDocument(u"marks.cdr", d);
    auto document = activeDocument();
    ComPtr<IVGShapes> selectable;
    check(document, document->get_SelectableShapes(selectable.put()));
    auto names = [&] {
        std::vector<std::u16string> all;
        int32_t n = 0;
        check(selectable, selectable->get_Count(&n));
        for (int32_t i = 1; i <= n; ++i) {
            ComPtr<IVGShape> s;
            check(selectable, selectable->get_Item(i, s.put()));
            all.push_back(nameOf(s.get()));
        }
        return all;
    };
    // The top layer comes first, and within a layer the front shape comes first. The hidden
    // layer's shape and the group's member m are left out.
    EXPECT_THAT(names(), ElementsAre(u"t", u"b", u"a"));
    // Making the hidden layer visible adds h in its layer's place.
    app.edit(marked, u"Show", [](model::Drawing& dr) { dr.pages[0].layers[1].visible = true; });
    EXPECT_THAT(names(), ElementsAre(u"t", u"h", u"b", u"a"));
    app.addPage(marked, 100, 100);
    auto pages = host_ops::pageAt(document.get(), 2);
    check(pages, pages->Activate());
    // The same collection is empty on the new, empty page, since it follows whichever page is
    // active when it is called.
    EXPECT_TRUE(names().empty()) << "the page active at each call";
}

TEST_F(MarkOpsTest, CreatedShapesGoIntoPowerClipContentsWhileTheyAreEdited) {
    model::Shape frame = model::shape(ShapeRectangle, 0, 0, 50, 50);
    const model::Id container = app.addShape(id, frame);
    app.setSelection(id, {container});
    ComPtr<IVGShape> shape;
    check(host(), host()->get_ActiveShape(shape.put()));
    ComPtr<IVGPowerClip> clip;
    // No contents yet, so no PowerClip object: put one in by hand.
    app.edit(id, u"Contents", [&](model::Drawing& d) {
        model::locate(d, container)
            ->shape()
            .powerClip.push_back(model::shape(ShapeEllipse, 1, 1, 2, 2));
    });
    check(shape, shape->get_PowerClip(clip.put()));
    check(clip, clip->EnterEditMode());
    auto contents = host_ops::activeLayer(host());
    ComPtr<IVGShape> made;
    // While edit mode is on, the active layer is the contents, so the line lands there.
    check(contents, contents->CreateLineSegment(0, 0, 5, 5, made.put()));
    check(clip, clip->LeaveEditMode());
    EXPECT_EQ(current(container).powerClip.size(), 2u);
    // The line is stored as a curve, after the hand-made ellipse.
    EXPECT_EQ(current(container).powerClip.back().type, ShapeCurve);
}

TEST_F(MarkOpsTest, BadValuesAreRefusedAndChangeNothing) {
    ComPtr<IVGShape> box = rectangle(0, 0, 10, 10);
    ComPtr<IVGShape> upright = line(5, 0, 5, 10);
    ComPtr<IVGShape> letters = text(u"A", nullptr);
    auto selection = host_ops::activeSelection(host());
    ForeignColor foreign;
    const model::Drawing before = app.drawing(id);
    const auto steps = app.undoSteps(id);
    IVGLayer* l = layer.get();
    ComPtr<IVGShape> s;
    ComPtr<IVGColor> c;
    ComPtr<IVGText> t;
    ComPtr<IVGTextRange> r;
    // Each case names the call, runs it and gives the status it must return.
    const std::vector<std::tuple<const char*, std::function<HRESULT()>, HRESULT>> cases = {
        {"zero-size rectangle",
         [&] { return l->CreateRectangle2(0, 0, 0, 5, 0, 0, 0, 0, s.put()); }, E_INVALIDARG},
        {"negative height", [&] { return l->CreateRectangle2(0, 0, 5, -5, 0, 0, 0, 0, s.put()); },
         E_INVALIDARG},
        {"negative radius", [&] { return l->CreateRectangle2(0, 0, 5, 5, -1, 0, 0, 0, s.put()); },
         E_INVALIDARG},
        {"huge coordinate", [&] { return l->CreateLineSegment(0, 0, 2e6, 0, s.put()); },
         E_INVALIDARG},
        {"NaN centre", [&] { return l->CreateEllipse2(NAN, 0, 1, 1, 0, 0, 0, s.put()); },
         E_INVALIDARG},
        {"zero radius", [&] { return l->CreateEllipse2(0, 0, 0, 1, 0, 0, 0, s.put()); },
         E_INVALIDARG},
        {"infinite angle", [&] { return l->CreateEllipse2(0, 0, 1, 1, INFINITY, 0, 0, s.put()); },
         E_INVALIDARG},
        {"empty text",
         [&] {
             return l->CreateArtisticText(0, 0, u"", 0, -1, nullptr, -1, -2, -2, 7, 6, s.put());
         },
         E_INVALIDARG},
        {"alignment 3",
         [&] {
             return l->CreateArtisticText(0, 0, u"A", 0, -1, nullptr, -1, -2, -2, 7, 3, s.put());
         },
         E_INVALIDARG},
        {"bold 2",
         [&] {
             return l->CreateArtisticText(0, 0, u"A", 0, -1, nullptr, -1, 2, -2, 7, 6, s.put());
         },
         E_INVALIDARG},
        {"text size 0",
         [&] {
             return l->CreateArtisticText(0, 0, u"A", 0, -1, nullptr, 0, -2, -2, 7, 6, s.put());
         },
         E_INVALIDARG},
        {"CMYK above 100", [&] { return host()->CreateCMYKColor(0, 0, 0, 101, c.put()); },
         E_INVALIDARG},
        {"CMYK NaN", [&] { return host()->CreateCMYKColor(NAN, 0, 0, 0, c.put()); }, E_INVALIDARG},
        {"foreign colour", [&] { return fillOf(box.get())->ApplyUniformFill(&foreign); },
         E_INVALIDARG},
        {"foreign outline colour",
         [&] { return outlineOf(box.get())->SetProperties(1, &foreign, nullptr); }, E_INVALIDARG},
        {"NaN move", [&] { return box->Move(NAN, 0); }, E_INVALIDARG},
        {"infinite turn", [&] { return box->Rotate(INFINITY); }, E_INVALIDARG},
        {"width 0", [&] { return box->put_SizeWidth(0); }, E_INVALIDARG},
        {"no width to scale", [&] { return upright->put_SizeWidth(5); }, E_FAIL},
        {"duplicating the selection", [&] { return selection->Duplicate(0, 0, s.put()); }, E_FAIL},
        {"text of a rectangle", [&] { return box->get_Text(t.put()); }, E_FAIL},
        {"unknown selector",
         [&] {
             check(letters, letters->get_Text(t.put()));
             return t->get_Range(1, r.put());
         },
         E_INVALIDARG},
        {"empty new text", [&] { return wholeText(letters.get())->put_Text(u""); }, E_INVALIDARG},
        {"paragraph alignment 2", [&] { return wholeText(letters.get())->SetParaAttributes(2); },
         E_INVALIDARG},
        {"underline 3",
         [&] { return wholeText(letters.get())->SetCharAttributes(nullptr, -1, -2, -2, 3); },
         E_INVALIDARG},
    };
    for (const auto& [what, call, status] : cases)
        EXPECT_EQ(call(), status) << what;
    // None of the refused calls changed the drawing or added an undo step.
    EXPECT_EQ(app.drawing(id), before);
    EXPECT_EQ(app.undoSteps(id), steps);
    // A failing call through check reports the interface, the method and the reason.
    EXPECT_THAT(hostErrorOf([&] { check(l, l->CreateLineSegment(0, 0, 0, -3e6, s.put())); }),
                HasSubstr("IVGLayer.CreateLineSegment: a coordinate is beyond"));
}

TEST_F(MarkOpsTest, EveryReferenceIsGivenBack) {
    const long liveBefore = app.liveObjects();
    const long refsBefore = app.outstandingReferences();
    {
        ComPtr<IVGShape> box = rectangle(0, 0, 10, 10);
        ComPtr<IVGShape> letters = text(u"R", nullptr);
        ComPtr<IVGShape> copy;
        check(box, box->Duplicate(1, 1, copy.put()));
        auto working = range({box.get(), copy.get(), letters.get()});
        ComPtr<IVGOutlineStyle> style;
        check(host(), host()->CreateOutlineStyle(4, nullptr, 0, -1, style.put()));
        check(working, working->SetOutlineProperties(0.3, cmyk(0, 0, 0, 100).get(), style.get()));
        auto fill = fillOf(copy.get());
        check(fill, fill->ApplyUniformFill(cmyk(1, 1, 1, 1).get()));
        auto whole = wholeText(letters.get());
        check(whole, whole->SetCharAttributes(u"Courier New", 20, 0, 0, 0));
        ComPtr<IVGText> t;
        check(letters, letters->get_Text(t.put()));
        for (auto [object, iid] : {std::pair<IUnknown*, GUID>{t.get(), IID_IVGText},
                                   {style.get(), IID_IVGOutlineStyle},
                                   {working.get(), IID_IVGShapeRange}}) {
            ComPtr<IUnknown> same;
            // Asking an object for its own interface succeeds and adds a reference, which `same`
            // gives back.
            EXPECT_EQ(object->QueryInterface(&iid, same.putVoid()), S_OK);
        }
        ComPtr<IVGShapes> selectable;
        check(doc, doc->get_SelectableShapes(selectable.put()));
        ComPtr<IVGShape> all;
        check(working, working->Group(all.put()));
        check(all, all->Rotate(10));
        boundingBox(all.get(), true);
    }
    // Once the scope ends, the counts of live objects and references are back where they started.
    EXPECT_EQ(app.liveObjects(), liveBefore);
    EXPECT_EQ(app.outstandingReferences(), refsBefore);
}

} // namespace
} // namespace mosvik::host::test
