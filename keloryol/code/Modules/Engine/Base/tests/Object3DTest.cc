//------------------------------------------------------------------------------
//  Scene-graph nodes: transform order, lazy matrices, look-at, matrix round
//  trips and the parent/child links.
//------------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include "MatrixAssert.h"
#include "Engine/Base/Object3D.h"
#include "Engine/Base/PerspectiveCamera.h"
#include "Resource/tests/LogCapture.h"

using namespace Oryol;
using SceneTest::near;

namespace {
const glm::vec3 Up(0.0f, 1.0f, 0.0f);
const float Pi = 3.14159265358979f;

// With w = 1 the vector is a point and picks up the translation; with w = 0 it is a direction and
// does not. The resulting w is dropped without a divide, which suits the affine matrices used
// here.
glm::vec3
apply(const glm::mat4& m, const glm::vec3& v, float w) {
    return glm::vec3(m * glm::vec4(v, w));
}

/// counts matrix rebuilds
class CountingNode : public Object3D {
public:
    using Object3D::Object3D;
    int locals = 0;
    int worlds = 0;
    // Counts, then delegates, so the node still yields real matrices. Because the base class calls
    // these virtuals to rebuild, the counters show how often cached values were thrown away.
    void ComputeLocalMatrix(glm::mat4& out) override {
        this->locals++;
        Object3D::ComputeLocalMatrix(out);
    }
    void ComputeWorldMatrix(glm::mat4& out) override {
        this->worlds++;
        Object3D::ComputeWorldMatrix(out);
    }
};
} // namespace

//------------------------------------------------------------------------------
TEST(Object3DTest, FreshNodeAndText) {
    Object3D node("n", Up);
    EXPECT_EQ(glm::mat4(1.0f), node.GetWorldMatrix());
    EXPECT_EQ(glm::mat4(1.0f), node.GetLocalMatrix());
    EXPECT_EQ(nullptr, node.Parent());
    EXPECT_EQ("n", node.Name());
    EXPECT_FALSE(node.IsCamera());
    EXPECT_FALSE(node.IsRenderObject());
    EXPECT_EQ(
        "[n position: vec3(0.000000, 0.000000, 0.000000) quaternion: quat(1.000000, {0.000000, 0.000000, 0.000000}) "
        "scale: vec3(1.000000, 1.000000, 1.000000) upAxis: vec3(0.000000, 1.000000, 0.000000)]",
        node.ToString());
    // quaternion text: w first, then x, y, z
    node.SetPosition(glm::vec3(1.5f, -2.0f, 3.0f));
    // The quaternion stores the half angle. The float Pi lies slightly above the true value, so
    // the cosine of its half is a tiny negative number and w prints as -0.000000.
    node.RotateX(Pi);
    EXPECT_EQ(
        "[n position: vec3(1.500000, -2.000000, 3.000000) quaternion: quat(-0.000000, {1.000000, 0.000000, 0.000000}) "
        "scale: vec3(1.000000, 1.000000, 1.000000) upAxis: vec3(0.000000, 1.000000, 0.000000)]",
        node.ToString());
}

//------------------------------------------------------------------------------
TEST(Object3DTest, LocalMatrixIsTranslateScaleRotate) {
    Object3D node("n", Up);
    node.SetScale(2.0f, 1.0f, 1.0f);
    node.RotateZ(Pi / 2.0f);
    const glm::mat4 m = node.GetLocalMatrix();
    // T*S*R: the scale acts after the rotation, along the parent's axes
    EXPECT_TRUE(near(glm::vec3(0.0f, 1.0f, 0.0f), apply(m, glm::vec3(1, 0, 0), 0.0f)));
    // Own +y turns to the parent's -x and is then doubled by the x scale. Scaling before rotating
    // would instead have left this vector at length 1 and stretched own +x to (0, 2, 0).
    EXPECT_TRUE(near(glm::vec3(-2.0f, 0.0f, 0.0f), apply(m, glm::vec3(0, 1, 0), 0.0f)));

    node.SetPosition(glm::vec3(3.0f, 4.0f, 5.0f));
    const glm::mat4 expected = glm::translate(glm::mat4(1.0f), glm::vec3(3, 4, 5)) *
                               glm::scale(glm::mat4(1.0f), glm::vec3(2, 1, 1)) *
                               glm::rotate(glm::mat4(1.0f), Pi / 2.0f, glm::vec3(0, 0, 1));
    // The local matrix was already read above, so SetPosition must have marked it for this to
    // match.
    EXPECT_TRUE(near(expected, node.GetLocalMatrix()));

    node.ResetTransform();
    EXPECT_EQ(glm::mat4(1.0f), node.GetLocalMatrix());
    node.SetScale(3.0f);
    EXPECT_TRUE(near(glm::vec3(3.0f), node.GetScale()));
}

//------------------------------------------------------------------------------
TEST(Object3DTest, RotationsAndTranslations) {
    // own-frame rotations post-multiply, parent-frame rotations pre-multiply
    Object3D own("own", Up), parent("parent", Up);
    own.RotateZ(Pi / 2.0f);
    // The axis has length 2 on purpose: without normalisation the quaternion would not be a pure
    // rotation and the comparison with rx would fail.
    own.Rotate(glm::vec3(2.0f, 0.0f, 0.0f), Pi / 2.0f); // normalised first
    parent.RotateZ(Pi / 2.0f);
    parent.RotateInParent(glm::vec3(1.0f, 0.0f, 0.0f), Pi / 2.0f);
    const glm::mat4 rz = glm::rotate(glm::mat4(1.0f), Pi / 2.0f, glm::vec3(0, 0, 1));
    const glm::mat4 rx = glm::rotate(glm::mat4(1.0f), Pi / 2.0f, glm::vec3(1, 0, 0));
    // Matrices act on column vectors from right to left, so the later own-frame turn stands on the
    // right, and the later parent-frame turn on the left in the next check.
    EXPECT_TRUE(near(rz * rx, own.GetLocalMatrix()));
    EXPECT_TRUE(near(rx * rz, parent.GetLocalMatrix()));

    // translation along the node's own axes, stretched by its scale
    Object3D mover("mover", Up);
    mover.RotateY(Pi / 2.0f); // own +x points along parent's -z
    mover.SetScale(2.0f, 3.0f, 4.0f);
    mover.TranslateX(1.0f);
    // The unit step becomes (0, 0, -1) in the parent's frame and is then multiplied by the scale
    // (2, 3, 4). The z factor 4 applies, not the x factor 2, because the scale acts along the
    // parent's axes.
    EXPECT_TRUE(near(glm::vec3(0.0f, 0.0f, -4.0f), mover.GetPosition()));
    mover.TranslateY(1.0f);
    EXPECT_TRUE(near(glm::vec3(0.0f, 3.0f, -4.0f), mover.GetPosition()));
    mover.TranslateZ(1.0f); // own +z points along parent's +x
    // Own +z has turned to the parent's +x, so this step is stretched by the x factor 2.
    EXPECT_TRUE(near(glm::vec3(2.0f, 3.0f, -4.0f), mover.GetPosition()));
}

//------------------------------------------------------------------------------
TEST(Object3DTest, ChildFollowsParentWithoutExplicitUpdate) {
    auto parent = std::make_shared<Object3D>("parent", Up);
    auto child = std::make_shared<Object3D>("child", Up);
    auto grandChild = std::make_shared<Object3D>("grandChild", Up);
    parent->SetPosition(glm::vec3(1.0f, 0.0f, 0.0f));
    // This read leaves the parent with nothing marked before the child is attached, so the child
    // has to pick up the parent's transform from AddChild and not from a later parent change.
    EXPECT_TRUE(near(glm::vec3(1, 0, 0), apply(parent->GetWorldMatrix(), glm::vec3(0), 1.0f)));
    parent->AddChild(child);
    child->AddChild(grandChild);
    child->SetPosition(glm::vec3(0.0f, 2.0f, 0.0f));
    grandChild->SetPosition(glm::vec3(0.0f, 0.0f, 3.0f));
    EXPECT_EQ(parent.get(), child->Parent());
    EXPECT_TRUE(near(glm::vec3(1, 2, 0), apply(child->GetWorldMatrix(), glm::vec3(0), 1.0f)));
    EXPECT_TRUE(near(glm::vec3(1, 2, 3), apply(grandChild->GetWorldMatrix(), glm::vec3(0), 1.0f)));

    parent->SetPosition(glm::vec3(10.0f, 0.0f, 0.0f));
    parent->SetScale(2.0f);
    // The parent's scale also stretches the offsets below it: y = 2 * 2 = 4 and z = 3 * 2 = 6,
    // while x is the parent's own 10.
    EXPECT_TRUE(near(glm::vec3(10, 4, 6), apply(grandChild->GetWorldMatrix(), glm::vec3(0), 1.0f)));
    // asking the parent first must not leave the child behind
    parent->SetPosition(glm::vec3(-1.0f, 0.0f, 0.0f));
    // Reading the parent settles its own flags. Descendants need a mark of their own, or the
    // grandchild would stay at x = 10.
    parent->GetWorldMatrix();
    EXPECT_TRUE(near(glm::vec3(-1, 4, 6), apply(grandChild->GetWorldMatrix(), glm::vec3(0), 1.0f)));
}

//------------------------------------------------------------------------------
TEST(Object3DTest, MatricesAreRebuiltOnlyWhenMarked) {
    auto parent = std::make_shared<CountingNode>("parent", Up);
    auto child = std::make_shared<CountingNode>("child", Up);
    parent->AddChild(child);
    child->SetPosition(glm::vec3(0.0f, 1.0f, 0.0f));
    // A single read on the child refreshes the whole chain above it, which is why the parent's
    // counters also reach 1.
    child->GetWorldMatrix();
    EXPECT_EQ(1, parent->locals);
    EXPECT_EQ(1, parent->worlds);
    EXPECT_EQ(1, child->locals);
    EXPECT_EQ(1, child->worlds);

    // nothing changed: nothing is rebuilt
    EXPECT_FALSE(child->UpdateMatrices());
    child->GetWorldMatrix();
    EXPECT_EQ(1, child->locals);
    EXPECT_EQ(1, child->worlds);
    EXPECT_EQ(1, parent->worlds);

    // setters only mark
    parent->SetPosition(glm::vec3(5.0f, 0.0f, 0.0f));
    parent->RotateY(0.5f);
    // Two setters have run, yet the count is unchanged; the next read pays for both with one
    // rebuild.
    EXPECT_EQ(1, parent->locals);

    // a parent change rebuilds the child's world matrix, never its local one
    child->GetWorldMatrix();
    EXPECT_EQ(2, parent->locals);
    EXPECT_EQ(2, parent->worlds);
    // The child's local matrix depends only on its own scale, rotation and position, so moving the
    // parent must not touch it.
    EXPECT_EQ(1, child->locals);
    EXPECT_EQ(2, child->worlds);

    // GetLocalMatrix leaves the parent chain alone and rebuilds only when marked
    child->SetScale(2.0f);
    // The first call rebuilds the matrix marked by SetScale and the second is served from the
    // cache, so the count rises by one only.
    child->GetLocalMatrix();
    child->GetLocalMatrix();
    EXPECT_EQ(2, child->locals);
    // The world matrix is out of date at this point but has not been asked for.
    EXPECT_EQ(2, child->worlds);
    // The local matrix is already fresh, so the world matrix needs its own flag: if GetLocalMatrix
    // cleared both, the new scale would never reach the world matrix and this would return false.
    EXPECT_TRUE(child->UpdateMatrices());
    EXPECT_EQ(2, child->locals);
    EXPECT_EQ(3, child->worlds);
    // Marks travel down the tree only; a change in the child causes no work in the parent.
    EXPECT_EQ(2, parent->worlds);
}

//------------------------------------------------------------------------------
TEST(Object3DTest, LookAt) {
    struct Case {
        const char* what;
        bool camera;
        glm::vec3 position;
        glm::vec3 target;
        glm::vec3 up;
        glm::vec3 forward; // where the node's +z ends up
    };
    const Case cases[] = {
        {"node at +x", false, glm::vec3(0), glm::vec3(5, 0, 0), Up, glm::vec3(1, 0, 0)},
        {"camera at +x looks along -z", true, glm::vec3(0), glm::vec3(5, 0, 0), Up, glm::vec3(-1, 0, 0)},
        {"node from a position", false, glm::vec3(1, 1, 1), glm::vec3(1, 1, -4), Up, glm::vec3(0, 0, -1)},
        {"camera straight ahead", true, glm::vec3(0), glm::vec3(0, 0, -3), Up, glm::vec3(0, 0, 1)},
        {"own position, node", false, glm::vec3(2, 3, 4), glm::vec3(2, 3, 4), Up, glm::vec3(0, 0, 1)},
        {"own position, camera", true, glm::vec3(2, 3, 4), glm::vec3(2, 3, 4), Up, glm::vec3(0, 0, 1)},
        {"z up, target along y", false, glm::vec3(0), glm::vec3(0, 7, 0), glm::vec3(0, 0, 1), glm::vec3(0, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<Object3D> node;
        if (c.camera) {
            node = std::make_shared<PerspectiveCamera>(1.0f, 1.0f, "cam", c.up);
        } else {
            node = std::make_shared<Object3D>("node", c.up);
        }
        // A scale other than 1 shows that LookAt replaces the rotation alone.
        node->SetScale(2.0f);
        node->SetPosition(c.position);
        node->LookAt(c.target);
        EXPECT_TRUE(near(glm::vec3(2.0f), node->GetScale()));
        EXPECT_TRUE(near(c.position, node->GetPosition()));
        // Taken from the quaternion and not from the local matrix, so the scale of 2 does not
        // lengthen the directions checked below.
        const glm::mat3 rot = glm::mat3_cast(node->GetQuaternion());
        // A plain node turns +z to the target, a camera turns -z to it: for a target at +x the
        // camera's +z therefore ends at (-1, 0, 0).
        EXPECT_TRUE(near(c.forward, rot * glm::vec3(0, 0, 1)));
        // the node's +x stays level: perpendicular to the up axis
        EXPECT_NEAR(0.0f, glm::dot(c.up, rot * glm::vec3(1, 0, 0)), 1e-5f);
    }
    // a look at the node's own position gives the identity rotation
    Object3D node("n", Up);
    node.SetPosition(glm::vec3(1, 2, 3));
    node.LookAt(glm::vec3(1, 2, 3));
    EXPECT_TRUE(near(glm::mat4(1.0f), glm::mat4_cast(node.GetQuaternion())));

    // straight along the up axis: the nudged direction still gives a rotation
    for (glm::vec3 up : {Up, glm::vec3(0, 0, 1)}) {
        Object3D n("n", up);
        // The view direction is parallel to the up axis, so their cross product vanishes and gives
        // no sideways axis by itself.
        n.LookAt(up * 10.0f);
        const glm::quat q = n.GetQuaternion();
        EXPECT_NEAR(1.0f, glm::length(q), 1e-4f);
        EXPECT_FALSE(std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w));
        // The nudge tilts the result a little off the axis; 0.999 accepts up to about 2.6 degrees.
        EXPECT_GT(glm::dot(up, glm::mat3_cast(q) * glm::vec3(0, 0, 1)), 0.999f);
    }
}

//------------------------------------------------------------------------------
TEST(Object3DTest, SetMatrixRoundTrips) {
    const glm::mat4 I(1.0f);
    // Every scale here is uniform. A uniform scale commutes with the rotation, so these T*R*S
    // products can be reproduced exactly by the node's T*S*R order; an uneven scale generally
    // could not.
    const glm::mat4 cases[] = {
        glm::translate(I, glm::vec3(5, 0, 0)),
        glm::translate(I, glm::vec3(1, -2, 3)) * glm::rotate(I, 0.7f, glm::normalize(glm::vec3(1, 2, 3))),
        glm::translate(I, glm::vec3(-4, 0.5f, 2)) * glm::rotate(I, 2.5f, glm::vec3(0, 1, 0)) * glm::scale(I, glm::vec3(3.0f)),
        glm::rotate(I, -1.2f, glm::vec3(1, 0, 0)) * glm::scale(I, glm::vec3(0.5f)),
        glm::rotate(I, 3.0f, glm::normalize(glm::vec3(-1, 1, 0.5f))),
    };
    for (const glm::mat4& m : cases) {
        Object3D node("n", Up);
        // A starting position that differs from all cases shows that SetMatrix overwrites it.
        node.SetPosition(glm::vec3(9, 9, 9));
        node.SetMatrix(m);
        EXPECT_TRUE(near(m, node.GetLocalMatrix(), 1e-5f));
        // the stored rotation is the matrix's own, not its conjugate
        const glm::quat expected = glm::quat_cast(glm::mat3(m) / glm::length(glm::vec3(m[0])));
        // q and -q are the same rotation, hence the absolute value. The conjugate would fail: for
        // the 0.7 radian case its dot product is cos(0.7), about 0.76. The scale is divided out
        // first because quat_cast needs a pure rotation.
        EXPECT_NEAR(1.0f, std::fabs(glm::dot(expected, node.GetQuaternion())), 1e-5f);
    }
    // a matrix decompose rejects leaves the identity transform
    glm::mat4 bad = glm::translate(I, glm::vec3(5, 0, 0));
    // With a zero in this corner the matrix cannot be normalised to w = 1, so decompose gives up.
    bad[3][3] = 0.0f;
    // Flattening y makes the determinant zero, the second reason for decompose to fail.
    glm::mat4 singular = glm::scale(I, glm::vec3(1, 0, 1));
    for (const glm::mat4& m : {bad, singular}) {
        Object3D node("n", Up);
        // The node starts moved and turned, so an identity result means a real reset and not
        // values left untouched.
        node.SetPosition(glm::vec3(9, 9, 9));
        node.RotateX(1.0f);
        node.SetMatrix(m);
        EXPECT_EQ(I, node.GetLocalMatrix());
        EXPECT_EQ(I, node.GetWorldMatrix());
    }
}

//------------------------------------------------------------------------------
TEST(Object3DTest, ChildrenLinks) {
    auto root = std::make_shared<Object3D>("root", Up);
    auto a = std::make_shared<Object3D>("a", Up);
    auto b = std::make_shared<Object3D>("b", Up);
    auto b2 = std::make_shared<Object3D>("b", Up);
    root->AddChild(a);
    root->AddChild(b);
    root->AddChild(b2);
    // Two children share this name; the one added first wins. The comparison is by pointer, so b2
    // would not pass.
    EXPECT_EQ(b, root->FindChild("b"));
    EXPECT_EQ(nullptr, root->FindChild("B"));
    EXPECT_EQ(nullptr, root->FindChild("c"));

    auto stranger = std::make_shared<Object3D>("stranger", Up);
    root->RemoveChild(stranger);
    EXPECT_EQ(3u, root->Children().size());

    root->RemoveChild(b);
    ASSERT_EQ(2u, root->Children().size());
    EXPECT_EQ(a, root->Children()[0]);
    // Removal closes the gap and keeps the order of the remaining children.
    EXPECT_EQ(b2, root->Children()[1]);
    EXPECT_EQ(nullptr, b->Parent());
    // The local variable is the last owner, so the parent has released its reference.
    EXPECT_EQ(1, b.use_count());

    auto taken = root->TakeChildren();
    EXPECT_TRUE(root->Children().empty());
    ASSERT_EQ(2u, taken.size());
    // The link is a plain pointer without ownership, and handing out the list does not reset it.
    EXPECT_EQ(root.get(), taken[0]->Parent());
}

TEST(Object3DTest, RemovedChildLosesParentTransform) {
    auto root = std::make_shared<Object3D>("root", Up);
    auto child = std::make_shared<Object3D>("child", Up);
    root->SetPosition(glm::vec3(7, 0, 0));
    child->SetPosition(glm::vec3(0, 1, 0));
    root->AddChild(child);
    // This read makes the child cache the root's world matrix, so the check after the removal
    // fails if that copy is still used.
    EXPECT_TRUE(near(glm::vec3(7, 1, 0), apply(child->GetWorldMatrix(), glm::vec3(0), 1.0f)));
    root->RemoveChild(child);
    EXPECT_TRUE(near(glm::vec3(0, 1, 0), apply(child->GetWorldMatrix(), glm::vec3(0), 1.0f)));
}

TEST(Object3DTest, ChildOutlivingParentBecomesRoot) {
    auto child = std::make_shared<Object3D>("child", Up);
    child->SetPosition(glm::vec3(0, 1, 0));
    {
        auto parent = std::make_shared<Object3D>("parent", Up);
        parent->SetPosition(glm::vec3(3, 0, 0));
        parent->AddChild(child);
        EXPECT_TRUE(near(glm::vec3(3, 1, 0), apply(child->GetWorldMatrix(), glm::vec3(0), 1.0f)));
        // Moving the parent just before it dies leaves the child with a pending parent update,
        // which must not be followed to the destroyed node.
        parent->SetPosition(glm::vec3(4, 0, 0));
    }
    EXPECT_EQ(nullptr, child->Parent());
    // Neither the old offset 3 nor the pending 4 remains; only the child's own position counts.
    EXPECT_TRUE(near(glm::vec3(0, 1, 0), apply(child->GetWorldMatrix(), glm::vec3(0), 1.0f)));
    // and it can be adopted again
    Object3D other("other", Up);
    auto again = std::make_shared<Object3D>("again", Up);
    // A parent may live on the stack; only the children have to be held by shared pointers.
    other.AddChild(again);
}

TEST(Object3DTest, MisuseAborts) {
    auto p1 = std::make_shared<Object3D>("p1", Up);
    auto p2 = std::make_shared<Object3D>("p2", Up);
    auto child = std::make_shared<Object3D>("child", Up);
    p1->AddChild(child);
    // The statement runs in a separate process, so p2 gains no child here and the test continues
    // with p1 as the parent. The pattern is matched against what that process writes to stderr.
    EXPECT_DEATH(
        {
            ResourceTest::reportToStderr();
            p2->AddChild(child);
        },
        "child->parent_ == nullptr");
    // TakeChildren keeps the link to p1: p2 cannot remove a node it did not add
    p1->TakeChildren();
    // Pushing straight into the list bypasses the check in AddChild. It is needed to reach the
    // assertion, because RemoveChild ignores a node that is not in its list.
    EXPECT_DEATH(
        {
            ResourceTest::reportToStderr();
            p2->Children().push_back(child);
            p2->RemoveChild(child);
        },
        "child->parent_ == this");
}
