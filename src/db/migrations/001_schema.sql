-- Vendrask SQLite Database Schema

-- 1. Usuários (equipe da barbearia)
CREATE TABLE IF NOT EXISTS users (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    pin_hash TEXT NOT NULL, -- hash do PIN
    role TEXT NOT NULL CHECK (role IN ('barber', 'admin')),
    avatar_url TEXT,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP
);

-- 2. Clientes
CREATE TABLE IF NOT EXISTS clients (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    phone TEXT NOT NULL,
    birthday TEXT, -- AAAA-MM-DD
    notes TEXT,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    updated_at DATETIME DEFAULT CURRENT_TIMESTAMP
);

-- 3. Atendimentos
CREATE TABLE IF NOT EXISTS visits (
    id TEXT PRIMARY KEY,
    client_id TEXT NOT NULL REFERENCES clients(id) ON DELETE CASCADE,
    user_id TEXT NOT NULL REFERENCES users(id),
    visit_date DATETIME NOT NULL,
    services TEXT NOT NULL, -- lista JSON com os nomes dos serviços
    total_amount REAL NOT NULL,
    payment_method TEXT NOT NULL CHECK (payment_method IN ('cash', 'pix', 'credit', 'debit')),
    notes TEXT,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP
);

-- 4. Fotos dos atendimentos
CREATE TABLE IF NOT EXISTS visit_photos (
    id TEXT PRIMARY KEY,
    visit_id TEXT NOT NULL REFERENCES visits(id) ON DELETE CASCADE,
    client_id TEXT NOT NULL REFERENCES clients(id) ON DELETE CASCADE,
    file_path TEXT NOT NULL, -- nome do arquivo na pasta de mídias
    style_name TEXT,
    tools_used TEXT,
    products_used TEXT,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP
);

-- 5. Caixas
CREATE TABLE IF NOT EXISTS cash_registers (
    id TEXT PRIMARY KEY,
    opened_at DATETIME NOT NULL,
    closed_at DATETIME,
    initial_amount REAL NOT NULL,
    final_amount REAL,
    status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'closed')),
    opened_by TEXT NOT NULL REFERENCES users(id),
    closed_by TEXT REFERENCES users(id)
);

-- 6. Movimentações do caixa
CREATE TABLE IF NOT EXISTS cash_transactions (
    id TEXT PRIMARY KEY,
    register_id TEXT NOT NULL REFERENCES cash_registers(id) ON DELETE CASCADE,
    transaction_type TEXT NOT NULL CHECK (transaction_type IN ('entry', 'withdrawal', 'sale')),
    amount REAL NOT NULL,
    description TEXT NOT NULL,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP
);

-- 7. Registro de backups
CREATE TABLE IF NOT EXISTS backup_logs (
    id TEXT PRIMARY KEY,
    backup_time DATETIME DEFAULT CURRENT_TIMESTAMP,
    status TEXT NOT NULL CHECK (status IN ('success', 'failed')),
    backup_type TEXT NOT NULL CHECK (backup_type IN ('auto', 'manual')),
    file_path TEXT NOT NULL,
    provider TEXT NOT NULL CHECK (provider IN ('google_drive', 'onedrive', 'local')),
    error_message TEXT
);
