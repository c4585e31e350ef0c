-- The demo's database on its first start: the tables as kestro makes them
-- from tables.ini, and a few rows to try the forms with. ./run.sh applies it
-- to a new sqlite.db only.
BEGIN;
CREATE TABLE IF NOT EXISTS "customers" (id INTEGER PRIMARY KEY ASC AUTOINCREMENT, "name" TEXT NOT NULL, "phone" TEXT, "email" TEXT, "city" TEXT, "since" TEXT);
CREATE TABLE IF NOT EXISTS "products" (id INTEGER PRIMARY KEY ASC AUTOINCREMENT, "title" TEXT NOT NULL, "price" REAL, "in_stock" INTEGER);
CREATE TABLE IF NOT EXISTS "orders" (id INTEGER PRIMARY KEY ASC AUTOINCREMENT, "record_count" INTEGER, "id_customers" INTEGER NOT NULL, "id_products" INTEGER, "order_date" TEXT NOT NULL, "quantity" INTEGER, "amount" REAL, "paid" INTEGER, "note" TEXT, FOREIGN KEY("id_customers") REFERENCES "customers"(id), FOREIGN KEY("id_products") REFERENCES "products"(id));

INSERT INTO customers (name, phone, email, city, since) VALUES
  ('Alma Berg', '+47 22 11 33 44', 'alma.berg@example.org', 'Oslo', '2021-03-15 00:00:00.000'),
  ('Bruno Costa', '+351 21 555 0101', 'bruno@example.com', 'Lisbon', '2022-07-01 00:00:00.000'),
  ('Chiara Neri', '+39 06 555 2323', 'chiara.neri@example.net', 'Rome', NULL),
  ('Dev Patel', '+44 20 5555 0199', 'dev.patel@example.co.uk', 'London', '2023-11-20 00:00:00.000');

INSERT INTO products (title, price, in_stock) VALUES
  ('Green tea, 100 g', 6.5, 1),
  ('Espresso beans, 1 kg', 24.9, 1),
  ('Ceramic mug', 12, 1),
  ('Tea kettle', 49.9, 0);

INSERT INTO orders (record_count, id_customers, id_products, order_date, quantity, amount, paid, note) VALUES
  (1000, 1, 1, '2024-01-12 00:00:00.000', 2, 13, 1, 'Gift wrap'),
  (1001, 2, 2, '2024-02-03 00:00:00.000', 1, 24.9, 1, NULL),
  (1002, 3, 3, '2024-02-28 00:00:00.000', 4, 48, 0, 'Deliver after 5 pm'),
  (1003, 1, 4, '2024-03-09 00:00:00.000', 1, 49.9, 0, NULL),
  (1004, 4, 2, '2024-04-17 00:00:00.000', 3, 74.7, 1, 'Monthly order');
COMMIT;
