-- The service catalogue, with the five services a new shop starts with.
CREATE TABLE IF NOT EXISTS services ( id TEXT PRIMARY KEY, name TEXT NOT NULL, price REAL NOT NULL, created_at DATETIME DEFAULT CURRENT_TIMESTAMP);
INSERT OR IGNORE INTO services (id, name, price) VALUES
    ('s1', 'Corte Premium', 50.0),
    ('s2', 'Barba Terapia', 35.0),
    ('s3', 'Sobrancelha', 15.0),
    ('s4', 'Combo (Corte + Barba)', 75.0),
    ('s5', 'Selante/Progressiva', 100.0);
