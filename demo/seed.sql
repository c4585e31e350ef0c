-- The demo's database on its first start: the tables as kestro makes them
-- from tables.ini, and a few rows to try the forms with. ./run.sh applies it
-- to a new sqlite.db only.
BEGIN;
CREATE TABLE IF NOT EXISTS "customers" (id INTEGER PRIMARY KEY ASC AUTOINCREMENT, "name" TEXT NOT NULL, "phone" TEXT, "email" TEXT, "city" TEXT, "since" TEXT, "latitude" REAL, "longitude" REAL);
CREATE TABLE IF NOT EXISTS "products" (id INTEGER PRIMARY KEY ASC AUTOINCREMENT, "title" TEXT NOT NULL, "price" REAL, "in_stock" INTEGER, "photo" BLOB, "photo_filename" TEXT, "manual" BLOB, "manual_filename" TEXT);
CREATE TABLE IF NOT EXISTS "orders" (id INTEGER PRIMARY KEY ASC AUTOINCREMENT, "record_count" INTEGER, "id_customers" INTEGER NOT NULL, "id_products" INTEGER, "order_date" TEXT NOT NULL, "quantity" INTEGER, "amount" REAL, "paid" INTEGER, "note" TEXT, FOREIGN KEY("id_customers") REFERENCES "customers"(id), FOREIGN KEY("id_products") REFERENCES "products"(id));
CREATE TABLE IF NOT EXISTS "deliveries" (id INTEGER PRIMARY KEY ASC AUTOINCREMENT, "id_customers" INTEGER NOT NULL, "latitude" REAL, "longitude" REAL, "note" TEXT, FOREIGN KEY("id_customers") REFERENCES "customers"(id));

INSERT INTO customers (name, phone, email, city, since, latitude, longitude) VALUES
  ('Alma Berg', '+47 22 11 33 44', 'alma.berg@example.org', 'Oslo', '2021-03-15 00:00:00.000', 59.913869, 10.752245),
  ('Bruno Costa', '+351 21 555 0101', 'bruno@example.com', 'Lisbon', '2022-07-01 00:00:00.000', 38.722252, -9.139337),
  ('Chiara Neri', '+39 06 555 2323', 'chiara.neri@example.net', 'Rome', NULL, 41.902782, 12.496366),
  ('Dev Patel', '+44 20 5555 0199', 'dev.patel@example.co.uk', 'London', '2023-11-20 00:00:00.000', 51.507351, -0.127758);

INSERT INTO deliveries (id_customers, latitude, longitude, note) VALUES
  (1, 59.921, 10.735, 'Office, second floor'),
  (1, 59.905, 10.760, 'Warehouse gate'),
  (1, 59.930, 10.770, 'Evenings only'),
  (2, 38.713, -9.140, 'Shop at the square');

INSERT INTO products (title, price, in_stock) VALUES
  ('Green tea, 100 g', 6.5, 1),
  ('Espresso beans, 1 kg', 24.9, 1),
  ('Ceramic mug', 12, 1),
  ('Tea kettle', 49.9, 0);

UPDATE products SET photo = X'89504e470d0a1a0a0000000d4948445200000050000000500802000000017365fa000000d24944415478daeddbc11180201403d194634d566c259ebd78b7850fa243c8ced0c03b021bddd7197504183060c0800103060cd8187cec5bfd18839b9cbfc9359bf36bb926d70e376b72ea70b65cb4a3cc72a18e62cb4efbd22c47ed1bb34cb5dd66f96afbcc80adb41d66b96b5bcd800db54d66ada1ad9b010376d116cd80011b692b66c0800103060c183060c080010306cc7d1830609e6901af0a8efb5be2bb34031c570010b56480e33aadc4122fb1b54cac69137be9d0223e71f310ba6a49dc2de52ed3185b02060c183060c080c3c10f02c455a3ea3daf1a0000000049454e44ae426082', photo_filename = 'mug.png',
  manual = X'436572616d6963206d75673a206361726520696e737472756374696f6e730a4469736877617368657220736166652e204e6f7420666f7220746865206d6963726f776176652e0a', manual_filename = 'mug-care.txt' WHERE title = 'Ceramic mug';

INSERT INTO orders (record_count, id_customers, id_products, order_date, quantity, amount, paid, note) VALUES
  (1000, 1, 1, '2024-01-12 00:00:00.000', 2, 13, 1, 'Gift wrap'),
  (1001, 2, 2, '2024-02-03 00:00:00.000', 1, 24.9, 1, NULL),
  (1002, 3, 3, '2024-02-28 00:00:00.000', 4, 48, 0, 'Deliver after 5 pm'),
  (1003, 1, 4, '2024-03-09 00:00:00.000', 1, 49.9, 0, NULL),
  (1004, 4, 2, '2024-04-17 00:00:00.000', 3, 74.7, 1, 'Monthly order');
COMMIT;
