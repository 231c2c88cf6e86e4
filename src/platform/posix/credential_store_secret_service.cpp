/*
 * Keeps an application's secrets in the desktop's Secret Service through libsecret. An item is
 * found by two attributes, the application and the key; leaving out the key addresses the
 * application's items together. Store, search and removal share the same schema and attribute
 * table, which must agree for items to be found again. The calls block until the service answers,
 * and an error becomes a failure carrying its message.
 */
#include <libsecret/secret.h>

#include "platform/credential_store.h"

namespace md::platform {
namespace {

const SecretSchema* schema() {
  // Built once and kept for the life of the process. Zeroing the struct first matters: the
  // attribute after the last one must have a null name, which ends the list.
  static const SecretSchema value = [] {
    SecretSchema s{};
    s.name = "com.quellwork.studio.Secret";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &value;
}

// Takes ownership of `error`; the message is copied before the error is freed.
Failure store_failure(GError* error) {
  std::string text = "No protected credential store is available: ";
  text += error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return fail(text);
}

// The table owns duplicates of its strings and frees them with g_free. The caller releases the
// table with g_hash_table_unref.
GHashTable* attributes(const std::string& app, const std::string* key) {
  GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  g_hash_table_insert(table, g_strdup("application"), g_strdup(app.c_str()));
  if (key) g_hash_table_insert(table, g_strdup("key"), g_strdup(key->c_str()));
  return table;
}

}  // namespace

Result<std::map<std::string, std::string>> credentials_get_all(const std::string& app) {
  GError* error = nullptr;
  GHashTable* attrs = attributes(app, nullptr);
  // Without SECRET_SEARCH_ALL only one match would come back; the other flags ask to unlock items
  // and load their secrets with them.
  GList* items = secret_password_searchv_sync(
      schema(), attrs,
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr,
      &error);
  g_hash_table_unref(attrs);
  if (error) return store_failure(error);
  std::map<std::string, std::string> out;
  for (GList* it = items; it; it = it->next) {
    auto* retrievable = SECRET_RETRIEVABLE(it->data);
    GHashTable* item_attrs = secret_retrievable_get_attributes(retrievable);
    const char* key = static_cast<const char*>(g_hash_table_lookup(item_attrs, "key"));
    SecretValue* value = secret_retrievable_retrieve_secret_sync(retrievable, nullptr, nullptr);
    // Items without a key or a readable secret are left out. If two items carry the same key, the
    // later one in the list wins.
    if (key && value) {
      gsize length = 0;
      const gchar* bytes = secret_value_get(value, &length);
      // The length is passed on, so a secret with NUL bytes stays whole.
      out[key] = std::string(bytes, length);
    }
    if (value) secret_value_unref(value);
    g_hash_table_unref(item_attrs);
  }
  g_list_free_full(items, g_object_unref);
  return out;
}

Result<void> credentials_set(const std::string& app, const std::string& key, const std::string& value) {
  GError* error = nullptr;
  GHashTable* attrs = attributes(app, &key);
  std::string label = app + ": " + key;
  SecretValue* secret = secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain");
  // An item already stored under the same attributes is updated, not added twice.
  gboolean ok = secret_password_storev_binary_sync(schema(), attrs, SECRET_COLLECTION_DEFAULT, label.c_str(), secret,
                                                   nullptr, &error);
  secret_value_unref(secret);
  g_hash_table_unref(attrs);
  if (!ok || error) return store_failure(error);
  return {};
}

// The return value of the clear call only says whether something was removed, so it is ignored:
// deleting a key that is absent succeeds.
Result<void> credentials_delete(const std::string& app, const std::string& key) {
  GError* error = nullptr;
  GHashTable* attrs = attributes(app, &key);
  secret_password_clearv_sync(schema(), attrs, nullptr, &error);
  g_hash_table_unref(attrs);
  if (error) return store_failure(error);
  return {};
}

Result<void> credentials_clear(const std::string& app) {
  GError* error = nullptr;
  GHashTable* attrs = attributes(app, nullptr);
  secret_password_clearv_sync(schema(), attrs, nullptr, &error);
  g_hash_table_unref(attrs);
  if (error) return store_failure(error);
  return {};
}

}  // namespace md::platform
