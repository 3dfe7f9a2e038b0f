// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/hanging_source.h"

#include <gst/gst.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Registers a GStreamer source element whose step from READY to PAUSED blocks on a process-wide
// gate and then fails. HangingOpen closes the gate when constructed and opens it on release or
// destruction, while GStreamer's threads wait in changeState. Both sides share this one state, and
// its mutex guards all the fields. The element finds the gate through gate(), since GStreamer
// creates it and gives it no link to the test's object.
struct Gate {
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
    /// Counts the releases, so that an open let go is not held again by the next object's hold.
    unsigned round = 0;
    // Opens waiting at this moment, unlike opens, which only grows until the next HangingOpen
    // zeroes it.
    int holding = 0;
    int opens = 0;
};

Gate& gate() {
    static Gate g;
    return g;
}

struct HangSrc {
    // The parent instance has to come first, as GObject casts between the two types by address.
    GstElement parent;
    gchar* uri;
};
struct HangSrcClass {
    GstElementClass parent_class;
};

GstStaticPadTemplate srcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

GType hangSrcGetType();

GstURIType uriType(GType) {
    return GST_URI_SRC;
}
const gchar* const* protocols(GType) {
    // GStreamer picks this element by the scheme listed here, so it must match the one
    // HangingOpen::url builds. The null ends the list.
    static const gchar* const list[] = {"tembrohang", nullptr};
    return list;
}
gchar* getUri(GstURIHandler* handler) {
    return g_strdup(reinterpret_cast<HangSrc*>(handler)->uri);
}
gboolean setUri(GstURIHandler* handler, const gchar* uri, GError**) {
    auto* self = reinterpret_cast<HangSrc*>(handler);
    // GObject zeroes new instances, so the first call frees a null pointer, which g_free accepts.
    g_free(self->uri);
    self->uri = g_strdup(uri);
    return TRUE;
}
void uriHandlerInit(gpointer iface, gpointer) {
    auto* i = static_cast<GstURIHandlerInterface*>(iface);
    i->get_type = uriType;
    i->get_protocols = protocols;
    i->get_uri = getUri;
    i->set_uri = setUri;
}

GstElementClass* parentClass = nullptr;

GstStateChangeReturn changeState(GstElement* element, GstStateChange transition) {
    if (transition == GST_STATE_CHANGE_READY_TO_PAUSED) {
        Gate& g = gate();
        std::unique_lock lock(g.mutex);
        ++g.opens;
        ++g.holding;
        // Remembering the round lets a waiter leave even if the gate closes again before it wakes:
        // it entered at round 0, release makes it 1, a new object sets held, and 1 != 0 still ends
        // the wait.
        const unsigned round = g.round;
        // The wait gives up the mutex, so release, holding and opens can run meanwhile. With the
        // gate open it returns at once.
        g.released.wait_for(lock, std::chrono::seconds(30), [&] { return !g.held || g.round != round; });
        --g.holding;
        // Unlocked before the error is posted, because a synchronous bus handler that asked
        // holding() would otherwise deadlock on the same mutex.
        lock.unlock();
        GST_ELEMENT_ERROR(element, RESOURCE, OPEN_READ, ("Could not open the held source"), (nullptr));
        // Returned without calling the parent class, so the element never reaches PAUSED, whether
        // it was released or timed out.
        return GST_STATE_CHANGE_FAILURE;
    }
    return parentClass->change_state(element, transition);
}

void finalize(GObject* object) {
    g_free(reinterpret_cast<HangSrc*>(object)->uri);
    G_OBJECT_CLASS(parentClass)->finalize(object);
}

void classInit(gpointer klass, gpointer) {
    // Stored before any instance exists; changeState and finalize both chain up through it.
    parentClass = GST_ELEMENT_CLASS(g_type_class_peek_parent(klass));
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &srcTemplate);
    gst_element_class_set_static_metadata(element, "Hanging source", "Source", "An open that waits",
                                          "Tembro");
    element->change_state = changeState;
    G_OBJECT_CLASS(klass)->finalize = finalize;
}

void instanceInit(GTypeInstance* instance, gpointer) {
    auto* element = GST_ELEMENT(instance);
    gst_element_add_pad(element, gst_pad_new_from_static_template(&srcTemplate, "src"));
}

GType hangSrcGetType() {
    // A type name can be registered only once per process, so the result is kept for later calls.
    static const GType type = [] {
        const GTypeInfo info{sizeof(HangSrcClass), nullptr, nullptr,      classInit, nullptr, nullptr,
                             sizeof(HangSrc),      0,       instanceInit, nullptr};
        const GType t = g_type_register_static(GST_TYPE_ELEMENT, "TembroHangSrc", &info, GTypeFlags(0));
        const GInterfaceInfo uri{uriHandlerInit, nullptr, nullptr};
        g_type_add_interface_static(t, GST_TYPE_URI_HANDLER, &uri);
        return t;
    }();
    return type;
}

} // namespace

namespace test_util {

HangingOpen::HangingOpen() {
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    // The registration outlives each HangingOpen; later objects only close the gate again.
    static const bool registered =
        gst_element_register(nullptr, "tembrohangsrc", GST_RANK_PRIMARY, hangSrcGetType());
    (void)registered;
    std::lock_guard lock(gate().mutex);
    // The holding count is left alone, since opens released by an earlier object may not have
    // woken yet and will still decrement it.
    gate().held = true;
    gate().opens = 0;
}

HangingOpen::~HangingOpen() {
    release();
}

QUrl HangingOpen::url(const QString& name) {
    return QUrl(QStringLiteral("tembrohang:///") + name);
}

void HangingOpen::release() {
    std::lock_guard lock(gate().mutex);
    gate().held = false;
    // Raised together with held under the lock, so waiters see both changes at once. Calling
    // release twice is harmless.
    ++gate().round;
    gate().released.notify_all();
}

bool HangingOpen::holding() const {
    std::lock_guard lock(gate().mutex);
    return gate().holding > 0;
}

int HangingOpen::opens() const {
    std::lock_guard lock(gate().mutex);
    return gate().opens;
}

} // namespace test_util
