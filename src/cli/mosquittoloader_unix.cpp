// The libmosquitto calls of MqttPublisher, each handing on to the library
// that the first call loads: only kx4816n-cli watch with a broker pays for
// libmosquitto and the OpenSSL it brings in (some 4,000 of the 10,000 symbol
// bindings at every start of the program). On Windows the library is linked.
#include <mosquitto.h>

#include <dlfcn.h>

namespace {

// Opened on the first call and kept for the rest of the run. A failed load is kept as null and not
// tried again. The static is initialised once even if two threads arrive together, as the
// publisher's and the connection's may.
void *Library()
{
    static void *const library = ::dlopen("libmosquitto.so.1", RTLD_NOW | RTLD_LOCAL);
    return library;
}

// The library's own function of the same name as Ours; null when it is not there.
template<auto Ours>
auto Loaded(const char *name)
{
    using Function = decltype(Ours);
    // Each function is looked up once, in the library's own handle, so dlsym does not find the
    // wrapper of the same name. The template takes the function itself, not its type: the two
    // callback setters share a type and would otherwise share this static.
    static const Function function = Library() ? reinterpret_cast<Function>(::dlsym(Library(), name)) : nullptr;
    return function;
}

const char *const Missing = "libmosquitto.so.1 is not installed";

} // namespace

// Without the library, the wrappers that return an int give an error code, so callers need no
// separate check for it.
int mosquitto_lib_init()
{
    const auto call = Loaded<&mosquitto_lib_init>("mosquitto_lib_init");
    return call ? call() : MOSQ_ERR_NOT_SUPPORTED;
}

// Null without the library: MqttLink::newClient() then gives up, and run() waits and retries as
// after a failed connection.
struct mosquitto *mosquitto_new(const char *id, bool clean_session, void *obj)
{
    const auto call = Loaded<&mosquitto_new>("mosquitto_new");
    return call ? call(id, clean_session, obj) : nullptr;
}

// Without the library mosquitto_new() gave no client, so there is nothing to free.
void mosquitto_destroy(struct mosquitto *mosq)
{
    if (const auto call = Loaded<&mosquitto_destroy>("mosquitto_destroy"))
        call(mosq);
}

int mosquitto_will_set(struct mosquitto *mosq, const char *topic, int payloadlen, const void *payload, int qos,
                       bool retain)
{
    const auto call = Loaded<&mosquitto_will_set>("mosquitto_will_set");
    return call ? call(mosq, topic, payloadlen, payload, qos, retain) : MOSQ_ERR_NOT_SUPPORTED;
}

int mosquitto_username_pw_set(struct mosquitto *mosq, const char *username, const char *password)
{
    const auto call = Loaded<&mosquitto_username_pw_set>("mosquitto_username_pw_set");
    return call ? call(mosq, username, password) : MOSQ_ERR_NOT_SUPPORTED;
}

// Blocks its caller until the network connection stands or fails; the broker's answer to the login
// comes later, in mosquitto_loop().
int mosquitto_connect(struct mosquitto *mosq, const char *host, int port, int keepalive)
{
    const auto call = Loaded<&mosquitto_connect>("mosquitto_connect");
    return call ? call(mosq, host, port, keepalive) : MOSQ_ERR_NOT_SUPPORTED;
}

int mosquitto_disconnect(struct mosquitto *mosq)
{
    const auto call = Loaded<&mosquitto_disconnect>("mosquitto_disconnect");
    return call ? call(mosq) : MOSQ_ERR_NOT_SUPPORTED;
}

// On the fallback mid stays as the caller set it, so it counts only after MOSQ_ERR_SUCCESS.
int mosquitto_publish(struct mosquitto *mosq, int *mid, const char *topic, int payloadlen, const void *payload,
                      int qos, bool retain)
{
    const auto call = Loaded<&mosquitto_publish>("mosquitto_publish");
    return call ? call(mosq, mid, topic, payloadlen, payload, qos, retain) : MOSQ_ERR_NOT_SUPPORTED;
}

// Any code but MOSQ_ERR_SUCCESS, the fallback included, ends the loops in MqttLink::run().
int mosquitto_loop(struct mosquitto *mosq, int timeout, int max_packets)
{
    const auto call = Loaded<&mosquitto_loop>("mosquitto_loop");
    return call ? call(mosq, timeout, max_packets) : MOSQ_ERR_NOT_SUPPORTED;
}

int mosquitto_threaded_set(struct mosquitto *mosq, bool threaded)
{
    const auto call = Loaded<&mosquitto_threaded_set>("mosquitto_threaded_set");
    return call ? call(mosq, threaded) : MOSQ_ERR_NOT_SUPPORTED;
}

// MqttLink::newClient() uses this for TLS without a CA file, and mosquitto_tls_set() for TLS with
// one.
int mosquitto_int_option(struct mosquitto *mosq, enum mosq_opt_t option, int value)
{
    const auto call = Loaded<&mosquitto_int_option>("mosquitto_int_option");
    return call ? call(mosq, option, value) : MOSQ_ERR_NOT_SUPPORTED;
}

int mosquitto_tls_set(struct mosquitto *mosq, const char *cafile, const char *capath, const char *certfile,
                      const char *keyfile, int (*pw_callback)(char *buf, int size, int rwflag, void *userdata))
{
    const auto call = Loaded<&mosquitto_tls_set>("mosquitto_tls_set");
    return call ? call(mosq, cafile, capath, certfile, keyfile, pw_callback) : MOSQ_ERR_NOT_SUPPORTED;
}

// Returns no result, so a missing library passes silently here; mosquitto_new() has already
// reported it by its null.
void mosquitto_connect_callback_set(struct mosquitto *mosq, void (*on_connect)(struct mosquitto *, void *, int))
{
    if (const auto call = Loaded<&mosquitto_connect_callback_set>("mosquitto_connect_callback_set"))
        call(mosq, on_connect);
}

void mosquitto_publish_callback_set(struct mosquitto *mosq, void (*on_publish)(struct mosquitto *, void *, int))
{
    if (const auto call = Loaded<&mosquitto_publish_callback_set>("mosquitto_publish_callback_set"))
        call(mosq, on_publish);
}

// Gives a text even without the library, so ErrorText() has a string to convert in either case.
const char *mosquitto_strerror(int mosq_errno)
{
    const auto call = Loaded<&mosquitto_strerror>("mosquitto_strerror");
    return call ? call(mosq_errno) : Missing;
}

const char *mosquitto_connack_string(int connack_code)
{
    const auto call = Loaded<&mosquitto_connack_string>("mosquitto_connack_string");
    return call ? call(connack_code) : Missing;
}
